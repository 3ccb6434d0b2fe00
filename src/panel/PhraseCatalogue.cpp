// SPDX-License-Identifier: MIT
#include "PhraseCatalogue.h"

#include <array>

namespace {

using enum Airport;
using enum PhraseKind;

constexpr std::array kPhrases = std::to_array<PhraseButton>({
    // Taxi, with the QNH of the airport.
    {"Command21", EDDT, Qnh, "taxi to RWY 08R via taxiway SM RW, QNH ", 1, false},
    {"Command23", EDDT, Qnh, "taxi to RWY 26L via taxiway SM SE, QNH ", 1, false},
    {"Command25", EDDI, Qnh, "taxi to RWY 09R via WEST taxiway, cross RWY 09L, QNH ", 1, false},
    {"Command24", EDDI, Qnh, "taxi to RWY 27L via NORTH-EAST taxiway, cross RWY 27R, QNH ", 1,
     false},
    {"Command22", EDDB, Qnh, "taxi to RWY 07R via taxiway A, QNH ", 1, false},
    {"Command20", EDDB, Qnh, "taxi to RWY 25L via taxiway E, cross RWY 25R, QNH ", 1, false},
    // Take-off and landing, with the wind of the airport.
    {"Command13", EDDT, Wind, " kts, cleared for take-off RWY 08R", 1, false},
    {"Command16", EDDT, Wind, " kts, cleared for take-off RWY 26L", 1, false},
    {"Command18", EDDI, Wind, " kts, cleared for take-off RWY 09R", 1, false},
    {"Command15", EDDI, Wind, " kts, cleared for take-off RWY 27L", 1, false},
    {"Command17", EDDB, Wind, " kts, cleared for take-off RWY 07R", 1, false},
    {"Command14", EDDB, Wind, " kts, cleared for take-off RWY 25L", 1, false},
    {"Command7", EDDT, Wind, " kts, cleared to land RWY 08L", 1, false},
    {"Command10", EDDT, Wind, " kts, cleared to land RWY 26R", 1, false},
    {"Command8", EDDI, Wind, " kts, cleared to land RWY 09R", 1, false},
    {"Command11", EDDI, Wind, " kts, cleared to land RWY 27L", 1, false},
    {"Command9", EDDB, Wind, " kts, cleared to land RWY 07R", 1, false},
    {"Command12", EDDB, Wind, " kts, cleared to land RWY 25L", 1, false},
    // ILS approach.
    {"Command41", EDDT, Fixed, "Cleared for ILS RWY 08L approach, report established", 1, false},
    {"Command38", EDDT, Fixed, "Cleared for ILS RWY 26R approach, report established", 1, false},
    {"Command40", EDDI, Fixed, "Cleared for ILS RWY 09R approach, report established", 1, false},
    {"Command37", EDDI, Fixed, "Cleared for ILS RWY 27L approach, report established", 1, false},
    {"Command39", EDDB, Fixed, "Cleared for ILS RWY 07R approach, report established", 1, false},
    {"Command36", EDDB, Fixed, "Cleared for ILS RWY 25L approach, report established", 1, false},
    // Vacate.
    {"Command1", EDDT, Fixed,
     "Vacate RWY to the right next taxiway, cross RWY 08R and taxi to a gate of your choice", 1,
     false},
    {"Command2", EDDT, Fixed,
     "Vacate RWY to the left next taxiway, cross RWY 26L and taxi to a gate of your choice", 1,
     false},
    {"Command3", EDDI, Fixed,
     "Vacate RWY to the left next taxiway, cross RWY 09L and taxi to a parking position of your "
     "choice",
     1, false},
    {"Command4", EDDI, Fixed,
     "Vacate RWY to the right next taxiway, cross RWY 27R and taxi to a parking position of your "
     "choice",
     1, false},
    {"Command5", EDDB, Fixed,
     "Vacate RWY to the left next taxiway, cross RWY 07L and taxi to a parking position of your "
     "choice",
     1, false},
    {"Command6", EDDB, Fixed,
     "Vacate RWY to the right next taxiway, and taxi to a parking position of your choice", 1,
     false},
    // Contact column and the test button.
    {"Command26", EDDT, Fixed, "Contact Tegel Tower on 124.52", 1, false},
    {"Command27", EDDI, Fixed, "Contact Tempelhof Tower on 119.57", 1, false},
    {"Command28", EDDB, Fixed, "Contact Schoenefeld Tower on 120.02", 1, false},
    {"Command29", EDDB, Fixed, "Contact Berlin Approach on 119.62", 1, false},
    {"Command30", EDDB, Fixed, "Contact Berlin Center on 121.05", 1, false},
    {"Command31", EDDB, Fixed,
     "Radar service is terminated, no further ATC is available, switch to UNICOM and resume own "
     "navigation, bye",
     1, false},
    {"Command35", EDDB, Fixed, "! Test, please don't reply !", 1, false},
    // Extra row: only ever sent.
    {"Command49", EDDB, Fixed, "Set transponder to Mode <standby> !!!", 1, true},
    {"Command46", EDDB, Fixed, "Set transponder to Mode <standby> !!!", 10, true},
    {"Command50", EDDB, Fixed, "Set transponder to Mode <Charlie> !!!, thanx", 1, true},
    {"Command47", EDDB, Fixed, "Contact Berlin approach on 119.62 !!!", 10, true},
    {"Command51", EDDB, Fixed, "Guten Tag! Wie geht's ? Ich bin jetzt online. / Gruß Q.V.", 1,
     true},
});

} // namespace

std::span<const PhraseButton> phraseButtons() { return kPhrases; }

const PhraseButton* findPhraseButton(std::string_view name) {
    for (const auto& p : kPhrases)
        if (p.name == name)
            return &p;
    return nullptr;
}

std::string composePhrase(const PhraseButton& button, const Weather& weather) {
    const AirportWeather& w = weatherOf(weather, button.airport);
    std::string out;
    switch (button.kind) {
    case PhraseKind::Fixed:
        out = button.text;
        break;
    case PhraseKind::Wind:
        out.append("Wind is ").append(w.windDir).append("° ").append(w.windSpeed).append(
            button.text);
        break;
    case PhraseKind::Qnh:
        out.append(button.text).append(w.qnh);
        break;
    }
    return out;
}
