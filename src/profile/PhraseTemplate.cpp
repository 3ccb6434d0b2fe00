// SPDX-License-Identifier: MIT
#include "PhraseTemplate.h"

#include <array>
#include <utility>

namespace {

// Fills the placeholders of a phrase template and checks its braces, both against this one list. A
// placeholder is passed around as its index here: placeholderAt finds it, and fieldFor turns it
// into the text to insert. The order of this list, the value of kWind and the order inside
// fieldFor must therefore change together. composeTemplate reports nothing and copies braces it
// does not know; finding those is the work of templateFault.
constexpr std::array<std::string_view, 8> kPlaceholders{"{dir}", "{speed}",     "{gust}", "{wind}",
                                                        "{qnh}", "{altimeter}", "{time}", "{icao}"};
constexpr std::size_t kWind = 3;

// The values stand in the order of kPlaceholders, which is not that of TemplateFields. The index
// is not checked, so it must come from placeholderAt.
std::string_view fieldFor(std::size_t placeholder, const TemplateFields& f) {
    const std::array<std::string_view, 8> values{f.dir, f.speed,     f.gust, f.wind,
                                                 f.qnh, f.altimeter, f.time, f.icao};
    return values[placeholder];
}

/// The placeholder that starts at `at`, if one does.
std::optional<std::size_t> placeholderAt(std::string_view tmpl, std::size_t at) {
    // Each name includes its closing brace, so none is the start of another and the order of the
    // search does not matter.
    for (std::size_t i = 0; i < kPlaceholders.size(); ++i)
        if (tmpl.substr(at).starts_with(kPlaceholders[i]))
            return i;
    return std::nullopt;
}

/// "{dir}, {speed}, … and {icao}": the placeholders `use` allows, for a message.
std::string allowedList(TemplateUse use) {
    std::string list;
    for (std::size_t i = 0; i < kPlaceholders.size(); ++i) {
        if (i == kWind && use == TemplateUse::WindWords)
            continue;
        if (!list.empty())
            list += i + 1 == kPlaceholders.size() ? " and " : ", ";
        list += kPlaceholders[i];
    }
    return list;
}

} // namespace

std::string composeTemplate(std::string_view tmpl, const TemplateFields& fields) {
    std::string out;
    out.reserve(tmpl.size() + 16);
    // One pass over the template only: inserted text is not searched again, so a field that itself
    // contains "{icao}" comes out unchanged.
    for (std::size_t i = 0; i < tmpl.size();) {
        if (tmpl[i] == '{')
            if (const auto p = placeholderAt(tmpl, i)) {
                out += fieldFor(*p, fields);
                i += kPlaceholders[*p].size();
                continue;
            }
        out += tmpl[i++];
    }
    return out;
}

std::optional<std::string> templateFault(std::string_view tmpl, TemplateUse use) {
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        // Known placeholders are skipped whole below, so a '}' met here belongs to none.
        if (tmpl[i] == '}')
            return "a '}' that closes no placeholder";
        if (tmpl[i] != '{')
            continue;
        if (const auto p = placeholderAt(tmpl, i)) {
            // The wind's words are what {wind} becomes; in them it would stand for itself.
            if (*p == kWind && use == TemplateUse::WindWords)
                return std::string("{wind}, which is what this text makes; write the wind with "
                                   "{dir}, {speed} and {gust}");
            // One less than the length, because the loop adds one itself: "{dir}" at 0 moves i to
            // 4, then to 5.
            i += kPlaceholders[*p].size() - 1;
            continue;
        }
        // Whichever brace comes next decides the message: "{foo}" is an unknown placeholder, while
        // in "{foo {dir}" the first '{' opens nothing.
        const std::size_t close = tmpl.find_first_of("{}", i + 1);
        if (close == std::string_view::npos || tmpl[close] == '{')
            return "a '{' that opens no placeholder";
        return "the unknown placeholder " + std::string(tmpl.substr(i, close - i + 1)) +
               " (there are " + allowedList(use) + ")";
    }
    return std::nullopt;
}
