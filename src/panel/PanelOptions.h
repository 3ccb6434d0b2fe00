// SPDX-License-Identifier: MIT
#pragma once

#include "MetarSettings.h"
#include "Profile.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
/// the profile, and checks the weather settings. Prints what it answers to standard output and
/// every error to standard error. Returns the plan, or the code the program ends with.
std::variant<StartPlan, int> readStartOptions(const std::vector<std::string>& args,
                                              const OptionContext& context);
