// SPDX-License-Identifier: MIT
#pragma once

#include "MetarSettings.h"
#include "Profile.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

/// Where the option reader's words go: the text as it stands (UTF-8, lines ended by LF); true when
/// all of it was written.
using TextSink = std::function<bool(std::string_view)>;

/// Writes to a standard stream and flushes it, so that a failed write is seen here.
inline bool writeTo(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

/// What a front end tells the option reader about itself.
struct OptionContext {
    std::string program = "pult"; ///< the name the usage line shows
    std::string version;
    /// The configuration folder's profile.toml, read when no --profile is given; empty for none.
    std::string configProfilePath;
    /// The window toolkit's own single-dash options that take a value ("-platform NAME"): they
    /// are the toolkit's, and neither they nor their values are the panel's.
    std::vector<std::string_view> toolkitOptionsWithValue;
    /// Shown by --help-all after the panel's own options; empty where there are none.
    std::string toolkitHelp;
    /// What the options answer (--help, --version, ...), and every error. A program without a
    /// console of its own sends them where its user can read them.
    TextSink out = [](std::string_view text) { return writeTo(stdout, text); };
    TextSink err = [](std::string_view text) { return writeTo(stderr, text); };
};

/// How the panel is to start: the profile, the weather settings and the command-line argument.
struct StartPlan {
    Profile profile;
    MetarSettings metar;
    std::string commandLine; ///< the positional arguments, joined by blanks ("1")
};

/// Exit code for bad options and for a profile that cannot be used.
inline constexpr int kBadInputExit = 2;

/// Reads the command line (without the program name) before any window system is asked for
/// anything: answers --help, --version, --print-profile and --check-profile, reads and checks
/// the profile, and checks the weather settings. Prints what it answers to `context.out` and
/// every error to `context.err`. Returns the plan, or the code the program ends with.
std::variant<StartPlan, int> readStartOptions(const std::vector<std::string>& args,
                                              const OptionContext& context);
