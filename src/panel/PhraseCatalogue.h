// SPDX-License-Identifier: MIT
#pragma once

#include "AirportWeather.h"

#include <span>
#include <string>
#include <string_view>

/// How a phrase button's text is made.
enum class PhraseKind {
    Fixed, ///< the text as it stands
    Wind,  ///< "Wind is " + direction + "° " + speed + text
    Qnh,   ///< text + QNH
};

/// One phrase button of the panel.
struct PhraseButton {
    std::string_view name; ///< control name, e.g. "Command21"
    Airport airport;       ///< whose weather a Wind or Qnh phrase reads
    PhraseKind kind;
    std::string_view text; ///< the fixed phrase, the wind tail or the QNH prefix (UTF-8)
    int repeat;            ///< how many times a delivery types it
    bool extraRow;         ///< extra-row buttons are only ever sent, never previewed
};

/// Every phrase button, in no particular order.
std::span<const PhraseButton> phraseButtons();

/// The phrase button of that control name, or nullptr.
const PhraseButton* findPhraseButton(std::string_view name);

/// The phrase a press of `button` produces with the given weather; empty fields add nothing.
std::string composePhrase(const PhraseButton& button, const Weather& weather);
