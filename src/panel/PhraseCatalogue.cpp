// SPDX-License-Identifier: MIT
#include "PhraseCatalogue.h"

#include "BuiltinProfile.h"
#include "PhraseTemplate.h"
#include "WindComponents.h"

#include <array>

namespace {

// The index into `east` and `west` is the airport row: taxi in row 1 is Command25 east and
// Command24 west. The numbers follow no usable pattern, so the names are listed, not computed.
// Static storage keeps the span from gridColumns() valid.
const std::array kGrid = std::to_array<GridColumn>({
    {&RunwaySet::taxi, &RunwaySet::taxiHotkey, {"Command21", "Command25", "Command22"}, {"Command23", "Command24", "Command20"}},
    {&RunwaySet::takeoff, &RunwaySet::takeoffHotkey, {"Command13", "Command18", "Command17"}, {"Command16", "Command15", "Command14"}},
    {&RunwaySet::ils, &RunwaySet::ilsHotkey, {"Command41", "Command40", "Command39"}, {"Command38", "Command37", "Command36"}},
    {&RunwaySet::land, &RunwaySet::landHotkey, {"Command7", "Command8", "Command9"}, {"Command10", "Command11", "Command12"}},
    {&RunwaySet::vacate, &RunwaySet::vacateHotkey, {"Command1", "Command3", "Command5"}, {"Command2", "Command4", "Command6"}},
});

// The position pairs a control with the profile's contact of the same index; reordering the names
// moves phrases to other buttons.
constexpr std::array<std::string_view, 6> kContacts{"Command26", "Command27", "Command28",
                                                    "Command29", "Command30", "Command31"};
// Paired by index with the profile's extras. The numbers skip 48, so they cannot be counted up
// from the first.
constexpr std::array<std::string_view, 5> kExtras{"Command46", "Command47", "Command49",
                                                  "Command50", "Command51"};

} // namespace

std::span<const GridColumn> gridColumns() { return kGrid; }

// Each airport row gives ten buttons, five columns times two directions, and twelve more follow
// once: six contacts, the test button and five extras. A profile with one airport thus yields 22.
std::vector<PhraseButton> phraseButtons(const Profile& profile) {
    std::vector<PhraseButton> out;
    // Airports beyond kMaxAirportRows are left out, since `r` also indexes the name arrays of the
    // grid.
    for (std::size_t r = 0; r < profile.airports.size() && r < kMaxAirportRows; ++r) {
        const AirportRow& row = profile.airports[r];
        for (const GridColumn& c : kGrid) {
            out.push_back({c.east[r], r, row.east.*c.phrase, row.icao, {}, 1, false,
                           row.east.*c.hotkey});
            out.push_back({c.west[r], r, row.west.*c.phrase, row.icao, {}, 1, false,
                           row.west.*c.hotkey});
        }
    }
    // A profile without airports gives an empty code here instead of reading a first element that
    // does not exist.
    const std::string top = profile.airports.empty() ? std::string() : profile.airports[0].icao;
    for (std::size_t i = 0; i < kContacts.size(); ++i)
        out.push_back({kContacts[i], 0, profile.contacts[i].phrase, top,
                       profile.contacts[i].caption, 1, false, profile.contacts[i].hotkey});
    out.push_back({"Command35", 0, profile.testPhrase, top, {}, 1, false, profile.testHotkey});
    for (std::size_t i = 0; i < kExtras.size(); ++i)
        out.push_back({kExtras[i], 0, profile.extras[i].phrase, top, profile.extras[i].caption,
                       profile.extras[i].repeat, true, profile.extras[i].hotkey});
    return out;
}

std::vector<HotkeyBinding> hotkeyBindings(const Profile& profile) {
    std::vector<HotkeyBinding> out;
    // The list is a temporary, but the names are views of string literals and the hotkeys are
    // copied, so the bindings outlive it.
    for (const PhraseButton& b : phraseButtons(profile))
        if (b.hotkey)
            out.push_back({b.name, *b.hotkey});
    // These controls type no phrase and so are not in the list above. The pairs hold pointers to
    // the optionals: `*hotkey` asks whether a key is set, `**hotkey` is the key.
    for (auto [name, hotkey] : {std::pair{"Command32", &profile.calibrateHotkey},
                                std::pair{"Command42", &profile.eastHotkey},
                                std::pair{"Command43", &profile.westHotkey},
                                std::pair{"Command44", &profile.allHotkey}})
        if (*hotkey)
            out.push_back({name, **hotkey});
    return out;
}

std::span<const PhraseButton> phraseButtons() {
    // Built on the first call and kept until the program ends, so the span and the pointers from
    // findPhraseButton stay valid.
    static const std::vector<PhraseButton> builtin = phraseButtons(builtinProfile());
    return builtin;
}

const PhraseButton* findPhraseButton(std::string_view name) {
    // The reference matters: the address returned must be that of the stored element, not of a
    // loop copy. A control without a phrase, such as Command32, gives nullptr.
    for (const auto& p : phraseButtons())
        if (p.name == name)
            return &p;
    return nullptr;
}

// Works in two steps: the wind words are filled in first, and the result then stands for {wind} in
// the phrase. With direction 250 and speed 8, steady words "{dir} at {speed}" give "250 at 8".
std::string composePhrase(const PhraseButton& button, const Weather& weather,
                          const WindWords& windWords) {
    // A row beyond the weather falls back to row 0; missingValues chooses the same way, so that it
    // speaks of the values typed here.
    const AirportWeather& w = weather[button.row < weather.size() ? button.row : 0];
    TemplateFields fields{w.windDir, w.windSpeed, w.qnh, button.icao};
    fields.gust = w.windGust;
    fields.altimeter = w.altimeter;
    fields.time = w.time;
    // The words are composed from the same fields; they hold no {wind}, so this is one step.
    const std::string* words = nullptr;
    switch (readWind(w.windDir, w.windSpeed).kind) {
    case WindReading::Kind::Unknown:
        break;
    case WindReading::Kind::Calm:
        words = &windWords.calm;
        break;
    case WindReading::Kind::Variable:
        words = &windWords.variable;
        break;
    case WindReading::Kind::Steady:
        // Gusts choose the words only for a steady wind; a variable wind keeps its own words with
        // or without them.
        words = w.windGust.empty() ? &windWords.steady : &windWords.gusting;
        break;
    }
    const std::string wind = words ? composeTemplate(*words, fields) : std::string();
    fields.wind = wind;
    return composeTemplate(button.text, fields);
}

// Looks at the texts alone, not at the weather: a field counts if any of the four wind texts holds
// it, whichever kind of wind blows now.
FieldsRead fieldsRead(const PhraseButton& p, const WindWords& words) {
    auto in = [](const std::string& text, std::string_view field) {
        return text.find(field) != std::string::npos;
    };
    auto has = [&](std::string_view field) {
        return in(p.text, field) ||
               (in(p.text, "{wind}") && (in(words.steady, field) || in(words.gusting, field) ||
                                         in(words.variable, field) || in(words.calm, field)));
    };
    FieldsRead read;
    // {wind} counts by itself, even if its words name no field, because direction and speed decide
    // which words are used.
    read.wind = has("{dir}") || has("{speed}") || has("{gust}") || in(p.text, "{wind}");
    read.qnh = has("{qnh}");
    read.altimeter = has("{altimeter}");
    read.time = has("{time}");
    return read;
}

std::string missingValues(const PhraseButton& button, const Weather& weather,
                          const WindWords& windWords) {
    const AirportWeather& w = weather[button.row < weather.size() ? button.row : 0];
    const FieldsRead read = fieldsRead(button, windWords);
    // The order of the tests below is the order of the names in the message.
    std::vector<std::string> missing;
    // Gusts are no value of their own: a wind without them types none.
    if (read.wind && (w.windDir.empty() || w.windSpeed.empty()))
        missing.push_back("wind");
    if (read.qnh && w.qnh.empty())
        missing.push_back("QNH");
    if (read.altimeter && w.altimeter.empty())
        missing.push_back("altimeter");
    if (read.time && w.time.empty())
        missing.push_back("report time");
    // The empty string is the sign that nothing is missing.
    if (missing.empty())
        return {};
    return "no " + inWords(missing) + " known yet for " + button.icao;
}

// The separator goes before each name but the first. Of two names the second is already the last
// and gets " and "; of three, the one at index 1 gets ", ". An empty list gives an empty text.
std::string inWords(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}
