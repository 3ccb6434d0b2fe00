// SPDX-License-Identifier: MIT
#pragma once

#include "Hotkey.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/// One runway set of an airport row: the designators shown under the grid and the five phrases
/// of the row's buttons. Phrases are templates (see composeTemplate).
struct RunwaySet {
    std::string label; ///< the designator label's caption
    int heading = 0;   ///< runway heading in degrees, 0..360
    std::string taxi, takeoff, ils, land, vacate;
    /// The phrases' hotkeys, where the profile gives them.
    std::optional<Hotkey> taxiHotkey, takeoffHotkey, ilsHotkey, landHotkey, vacateHotkey;
    bool operator==(const RunwaySet&) const = default;
};

/// One grid row, top to bottom.
struct AirportRow {
    std::string icao; ///< four capital letters or digits
    /// The row whose report this airport takes while it has none of its own.
    std::optional<std::size_t> weatherFrom;
    RunwaySet east; ///< the "0x" set
    RunwaySet west; ///< the "2x" set
    bool operator==(const AirportRow&) const = default;
};

/// A button with a caption and a phrase: the contact column, the extra row.
struct CaptionedPhrase {
    std::string caption;
    std::string phrase;
    int repeat = 1; ///< how many times a delivery types it, 1..10 (the extra row only)
    std::optional<Hotkey> hotkey;
    bool operator==(const CaptionedPhrase&) const = default;
};

/// How {wind} says a wind, one template for each kind (see composeTemplate); they may hold every
/// placeholder but {wind}.
struct WindWords {
    // "\xC2\xB0" is the degree sign in UTF-8, whatever the compiler's own character set.
    std::string steady = "{dir}\xC2\xB0 {speed} kts";
    std::string gusting = "{dir}\xC2\xB0 {speed} kts gusting {gust}";
    std::string variable = "variable {speed} kts"; ///< VRB, with gusts or without
    std::string calm = "calm";                     ///< a speed of nought, 00000KT
    bool operator==(const WindWords&) const = default;
};

/// What picks the runway set after an automatic fetch.
enum class ViewRule {
    Angle,    ///< the view airport's wind direction within [westwardFrom, westwardTo] picks west
    Headwind, ///< the set with the larger headwind component; calm winds keep the view
};

/// The panel's airports, runways, phrases and rules. Plain data; `readProfile` makes one from a
/// file's text and `builtinProfile` is the Berlin set.
struct Profile {
    std::string caption;        ///< the design caption
    std::string startupCaption; ///< the title until the first fetch puts `caption` back
    std::string testPhrase;     ///< the hidden test button Command35
    int staleAfterMinutes = 90; ///< weather older than this shows as stale, 1..1440

    std::string metarUrl; ///< the report's address; "{icao}" stands for the code
    int metarTimeoutSeconds = 10; ///< 1..3600

    ViewRule viewRule = ViewRule::Angle;
    std::size_t viewAirport = 0; ///< the row whose wind picks the view
    int westwardFrom = 180;      ///< angle rule, inclusive, 0..360; from > to wraps past north
    int westwardTo = 360;
    int calmLimit = 3; ///< headwind rule: below this many knots the view stays

    WindWords windWords; ///< [wind_words]

    std::vector<AirportRow> airports;      ///< one to three rows, top to bottom
    std::array<CaptionedPhrase, 6> contacts; ///< Command26..Command31
    std::array<CaptionedPhrase, 5> extras;   ///< Command46, 47, 49, 50, 51

    /// Hotkeys of the buttons that are no phrase of a row: "PC", the three direction buttons
    /// and the test button. None unless the profile gives them.
    std::optional<Hotkey> calibrateHotkey, eastHotkey, westHotkey, allHotkey, testHotkey;

    bool operator==(const Profile&) const = default;
};

/// The most rows a profile can have: the grid's three.
inline constexpr std::size_t kMaxAirportRows = 3;
