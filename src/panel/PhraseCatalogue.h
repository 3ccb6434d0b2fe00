// SPDX-License-Identifier: MIT
#pragma once

#include "AirportWeather.h"
#include "Profile.h"
#include "WeatherGlance.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// One phrase button of the panel, filled in from a profile.
struct PhraseButton {
    std::string_view name; ///< control name, e.g. "Command21"
    std::size_t row;       ///< the grid row whose weather and code the phrase reads
    std::string text;      ///< the phrase template (UTF-8), see composeTemplate
    std::string icao;      ///< the code {icao} stands for
    std::string caption;   ///< the button's caption from the profile; empty: the design caption
    int repeat;            ///< how many times a delivery types it
    bool extraRow;         ///< extra-row buttons are only ever sent, never previewed
    std::optional<Hotkey> hotkey; ///< the key that presses it from anywhere, if any
};

/// The phrase buttons a profile fills: its rows' grid buttons, the contact column, the test
/// button and the extra row. Grid buttons of rows the profile does not give have no phrase.
/// Phrases outside the grid read the top row.
std::vector<PhraseButton> phraseButtons(const Profile& profile);

/// A control a hotkey presses.
struct HotkeyBinding {
    std::string_view name; ///< control name
    Hotkey hotkey;
};

/// Every hotkey a profile gives: those of its phrase buttons, of "PC" and of the three
/// direction buttons.
std::vector<HotkeyBinding> hotkeyBindings(const Profile& profile);

/// The phrase buttons of the built-in profile, in no particular order.
std::span<const PhraseButton> phraseButtons();

/// The built-in phrase button of that control name, or nullptr.
const PhraseButton* findPhraseButton(std::string_view name);

/// The control names of one grid column pair's buttons, top to bottom, for a runway set's
/// phrase: `east` in the 0x sub-column, `west` in the 2x one.
struct GridColumn {
    std::string RunwaySet::*phrase;
    std::optional<Hotkey> RunwaySet::*hotkey;
    std::array<std::string_view, kMaxAirportRows> east;
    std::array<std::string_view, kMaxAirportRows> west;
};
std::span<const GridColumn> gridColumns();

/// The phrase a press of `button` produces with the given weather; empty fields add nothing.
/// {wind} takes the words of `windWords` for its kind of wind (the profile's [wind_words]),
/// and nothing for a wind not known.
std::string composePhrase(const PhraseButton& button, const Weather& weather,
                          const WindWords& windWords = {});

/// Which of its row's weather fields the phrase types, those its wind words type among them.
FieldsRead fieldsRead(const PhraseButton& button, const WindWords& windWords = {});

/// The names as a sentence lists them: "a", "a and b", "a, b and c".
std::string inWords(const std::vector<std::string>& names);

/// The values the phrase types that are not known now, with its airport: "no wind known yet
/// for EDDT", "no wind and QNH known yet for EDDB"; empty when every value it types is known.
std::string missingValues(const PhraseButton& button, const Weather& weather,
                          const WindWords& windWords = {});
