// SPDX-License-Identifier: MIT
#include "PhraseCatalogue.h"

#include "BuiltinProfile.h"
#include "PhraseTemplate.h"
#include "WindComponents.h"

#include <array>

namespace {

const std::array kGrid = std::to_array<GridColumn>({
    {&RunwaySet::taxi, {"Command21", "Command25", "Command22"}, {"Command23", "Command24", "Command20"}},
    {&RunwaySet::takeoff, {"Command13", "Command18", "Command17"}, {"Command16", "Command15", "Command14"}},
    {&RunwaySet::ils, {"Command41", "Command40", "Command39"}, {"Command38", "Command37", "Command36"}},
    {&RunwaySet::land, {"Command7", "Command8", "Command9"}, {"Command10", "Command11", "Command12"}},
    {&RunwaySet::vacate, {"Command1", "Command3", "Command5"}, {"Command2", "Command4", "Command6"}},
});

constexpr std::array<std::string_view, 6> kContacts{"Command26", "Command27", "Command28",
                                                    "Command29", "Command30", "Command31"};
constexpr std::array<std::string_view, 5> kExtras{"Command46", "Command47", "Command49",
                                                  "Command50", "Command51"};

} // namespace

std::span<const GridColumn> gridColumns() { return kGrid; }

std::vector<PhraseButton> phraseButtons(const Profile& profile) {
    std::vector<PhraseButton> out;
    for (std::size_t r = 0; r < profile.airports.size() && r < kMaxAirportRows; ++r) {
        const AirportRow& row = profile.airports[r];
        for (const GridColumn& c : kGrid) {
            out.push_back({c.east[r], r, row.east.*c.phrase, row.icao, {}, 1, false});
            out.push_back({c.west[r], r, row.west.*c.phrase, row.icao, {}, 1, false});
        }
    }
    const std::string top = profile.airports.empty() ? std::string() : profile.airports[0].icao;
    for (std::size_t i = 0; i < kContacts.size(); ++i)
        out.push_back({kContacts[i], 0, profile.contacts[i].phrase, top,
                       profile.contacts[i].caption, 1, false});
    out.push_back({"Command35", 0, profile.testPhrase, top, {}, 1, false});
    for (std::size_t i = 0; i < kExtras.size(); ++i)
        out.push_back({kExtras[i], 0, profile.extras[i].phrase, top, profile.extras[i].caption,
                       profile.extras[i].repeat, true});
    return out;
}

std::span<const PhraseButton> phraseButtons() {
    static const std::vector<PhraseButton> builtin = phraseButtons(builtinProfile());
    return builtin;
}

const PhraseButton* findPhraseButton(std::string_view name) {
    for (const auto& p : phraseButtons())
        if (p.name == name)
            return &p;
    return nullptr;
}

std::string composePhrase(const PhraseButton& button, const Weather& weather,
                          const WindWords& windWords) {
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
        words = w.windGust.empty() ? &windWords.steady : &windWords.gusting;
        break;
    }
    const std::string wind = words ? composeTemplate(*words, fields) : std::string();
    fields.wind = wind;
    return composeTemplate(button.text, fields);
}
