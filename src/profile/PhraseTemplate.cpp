// SPDX-License-Identifier: MIT
#include "PhraseTemplate.h"

#include <array>
#include <utility>

namespace {

// Fills the placeholders of a phrase template and finds faults in its braces. Both walks go from
// left to right and ask placeholderAt whether a known placeholder starts at a '{'. The index it
// returns is used for the length here and for the value in fieldFor, so the two arrays must keep
// the same order.
constexpr std::array<std::string_view, 4> kPlaceholders{"{dir}", "{speed}", "{qnh}", "{icao}"};

std::string_view fieldFor(std::size_t placeholder, const TemplateFields& f) {
    const std::array<std::string_view, 4> values{f.dir, f.speed, f.qnh, f.icao};
    return values[placeholder];
}

/// The placeholder that starts at `at`, if one does.
std::optional<std::size_t> placeholderAt(std::string_view tmpl, std::size_t at) {
    for (std::size_t i = 0; i < kPlaceholders.size(); ++i)
        if (tmpl.substr(at).starts_with(kPlaceholders[i]))
            return i;
    return std::nullopt;
}

} // namespace

std::string composeTemplate(std::string_view tmpl, const TemplateFields& fields) {
    std::string out;
    out.reserve(tmpl.size() + 16);
    for (std::size_t i = 0; i < tmpl.size();) {
        if (tmpl[i] == '{')
            if (const auto p = placeholderAt(tmpl, i)) {
                // The inserted text is not scanned again, so braces inside a field come out as
                // they are.
                out += fieldFor(*p, fields);
                i += kPlaceholders[*p].size();
                continue;
            }
        out += tmpl[i++];
    }
    return out;
}

std::optional<std::string> templateFault(std::string_view tmpl) {
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] == '}')
            return "a '}' that closes no placeholder";
        if (tmpl[i] != '{')
            continue;
        if (const auto p = placeholderAt(tmpl, i)) {
            // One less than the length, as the loop's own step adds the last: "{dir}" moves i by 4
            // + 1.
            i += kPlaceholders[*p].size() - 1;
            continue;
        }
        // The nearest brace of either kind decides: "{abc}" is reported as unknown, "{abc {dir}"
        // as a '{' that opens nothing.
        const std::size_t close = tmpl.find_first_of("{}", i + 1);
        if (close == std::string_view::npos || tmpl[close] == '{')
            return "a '{' that opens no placeholder";
        return "the unknown placeholder " + std::string(tmpl.substr(i, close - i + 1)) +
               " (there are {dir}, {speed}, {qnh} and {icao})";
    }
    return std::nullopt;
}
