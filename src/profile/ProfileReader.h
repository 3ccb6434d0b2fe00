// SPDX-License-Identifier: MIT
#pragma once

#include "Profile.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One thing wrong with a profile, at a place in its text (counted from 1).
struct ProfileError {
    int line = 1;
    int column = 1;
    std::string message;
    bool operator==(const ProfileError&) const = default;
};

/// A profile, or every error found in the text; never both. Warnings come with a profile: what
/// is allowed but will not work everywhere.
struct ProfileReadResult {
    std::optional<Profile> profile;
    std::vector<ProfileError> errors;
    std::vector<ProfileError> warnings;
};

/// Limits a profile's texts keep to.
inline constexpr std::size_t kMaxTextChars = 200;    ///< captions, labels, phrases
inline constexpr std::size_t kMaxUrlChars = 2000;    ///< the METAR address template

/// A further check of the METAR address template, by the code that will fetch from it: what is
/// wrong with it in a sentence, or nothing.
using UrlCheck = std::function<std::optional<std::string>(const std::string& urlTemplate)>;

/// Reads a profile from the text of a TOML file and checks every rule: no unknown keys, every
/// required key present, texts without control characters and of at most kMaxTextChars
/// characters, nothing anywhere that shows nothing reliable (`firstUnseenCharacter`), phrases
/// and wind words with only the known placeholders ({wind} not in the wind words themselves),
/// numbers in their ranges, airport codes of four capital letters or digits and each in one row,
/// and airport references that name a row of the profile. A hotkey that the console switch of
/// Linux takes (Ctrl+Alt+F1 to F12) is a warning.
/// The METAR address must hold {icao}, and pass `checkUrl` when one is given.
ProfileReadResult readProfile(std::string_view text, const UrlCheck& checkUrl = {});

/// "FILE:LINE:COLUMN: message", as compilers write it, so editors can jump to the place.
std::string formatProfileError(std::string_view file, const ProfileError& error);

/// "FILE:LINE:COLUMN: warning: message".
std::string formatProfileWarning(std::string_view file, const ProfileError& warning);
