// SPDX-License-Identifier: MIT
#include "PanelOptions.h"

#include "BuiltinProfile.h"
#include "ProfileFile.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

/// The command line as read: each option's last value, and the rest.
struct ReadArgs {
    // An unset optional means the option was not given; "--profile=" sets an empty string, which
    // still counts as given and so keeps the configuration folder's profile from being looked for.
    std::optional<std::string> metarUrl, metarTimeout, profile, checkProfile;
    bool printProfile = false, help = false, helpAll = false, version = false;
    std::vector<std::string> positional;
    std::string error;
};

/// One option: its name without the dashes, and where its value or its presence goes.
struct OptionSpec {
    std::string_view name;
    // A row sets exactly one of the two pointers. readArgs tests `value` first and otherwise
    // writes through `flag` without a check, so a row with neither would write through a null
    // member pointer.
    std::optional<std::string> ReadArgs::*value = nullptr; ///< for an option with a value
    bool ReadArgs::*flag = nullptr;                        ///< for a flag
};

// A new long option needs a member in ReadArgs and a row here. Names are matched whole, so
// "--prof" is unknown; the short forms -h, -? and -v are handled in readArgs and never reach this
// table.
constexpr OptionSpec kOptions[] = {
    {"metar-url", &ReadArgs::metarUrl},
    {"metar-timeout", &ReadArgs::metarTimeout},
    {"profile", &ReadArgs::profile},
    {"check-profile", &ReadArgs::checkProfile},
    {"print-profile", nullptr, &ReadArgs::printProfile},
    {"help", nullptr, &ReadArgs::help},
    {"help-all", nullptr, &ReadArgs::helpAll},
    {"version", nullptr, &ReadArgs::version},
};

// Goes through the arguments once, left to right, and stops at the first error with only part of
// the result filled in, so the caller must look at `error` before anything else. {"--profile",
// "a.toml", "1"} gives the profile "a.toml" and the positional "1".
ReadArgs readArgs(const std::vector<std::string>& args, const OptionContext& context) {
    ReadArgs r;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            // What follows "--" is positional even when it begins with a dash; the "--" itself is
            // dropped.
            r.positional.insert(r.positional.end(), args.begin() + long(i) + 1, args.end());
            break;
        }
        if (a == "-h" || a == "-?") {
            r.help = true;
            continue;
        }
        if (a == "-v") {
            r.version = true;
            continue;
        }
        // An empty argument and a lone "-" are positional. The size test also makes the reads of
        // a[0] here and a[1] below valid.
        if (a.size() < 2 || a[0] != '-') {
            r.positional.push_back(a);
            continue;
        }
        if (a[1] != '-') {
            // The toolkit's own option, and its value.
            bool takesValue = false;
            for (std::string_view o : context.toolkitOptionsWithValue)
                takesValue |= a == o;
            // Steps over the value so that it is not taken for a positional argument. If the
            // option came last, the index merely passes the end and the loop stops.
            if (takesValue)
                ++i;
            // A front end that lists toolkit options has its other single-dash options skipped as
            // well, without an error; only with an empty list are they refused here.
            if (takesValue || !context.toolkitOptionsWithValue.empty())
                continue;
            r.error = "unknown option '" + a + "'";
            return r;
        }
        const std::string_view body = std::string_view(a).substr(2);
        // Only the first '=' separates, so "--metar-url=x?a=b" has the value "x?a=b". Without one,
        // `eq` is npos and the name is the whole body.
        const std::size_t eq = body.find('=');
        const std::string_view name = body.substr(0, eq);
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& o : kOptions)
            if (o.name == name)
                spec = &o;
        if (!spec) {
            r.error = "unknown option '--" + std::string(name) + "'";
            return r;
        }
        if (spec->value) {
            if (eq != std::string_view::npos) {
                // The arrow binds tighter than `.*`, so this picks the member pointer from the row
                // and then applies it to `r`. A repeated option overwrites the earlier value.
                r.*spec->value = std::string(body.substr(eq + 1));
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like: "--profile --help" names a
                // file "--help" and asks for no help.
                r.*spec->value = args[++i];
            } else {
                r.error = "missing value after '--" + std::string(name) + "'";
                return r;
            }
        } else if (eq != std::string_view::npos) {
            // "--help=" ends here too: the '=' alone is refused, even with nothing after it.
            r.error = "'--" + std::string(name) + "' takes no value";
            return r;
        } else {
            r.*spec->flag = true;
        }
    }
    return r;
}

/// One option's lines in the help: its names at two blanks, its text from column 29, wrapped
/// at 80 columns; a word longer than a line is broken where the line ends.
std::string helpEntry(std::string_view names, std::string_view text) {
    constexpr std::size_t kTextColumn = 29, kRoom = 80 - kTextColumn;
    std::vector<std::string> lines{""};
    std::size_t i = 0;
    while (i < text.size()) {
        // Two blanks in a row yield an empty word, which the inner loop skips, so runs of blanks
        // shrink to one.
        std::size_t end = text.find(' ', i);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view word = text.substr(i, end - i);
        while (!word.empty()) {
            std::string& line = lines.back();
            // On a line already begun, the joining blank counts too: 40 characters leave 51 - 41 =
            // 10. The min keeps the unsigned subtraction from wrapping on a full line, where 51 +
            // 1 exceeds kRoom; the room is then 0.
            const std::size_t room = line.empty() ? kRoom : kRoom - std::min(kRoom, line.size() + 1);
            if (word.size() <= room) {
                if (!line.empty())
                    line += ' ';
                line.append(word);
                word = {};
            } else if (line.empty()) {
                // Reached only by a word longer than 51 characters on an empty line; one of 120 is
                // cut into 51, 51 and 18. Some of the word is always left for the line opened
                // here.
                line = std::string(word.substr(0, kRoom));
                word.remove_prefix(kRoom);
                lines.emplace_back();
            } else {
                // The word is kept and tried again on the new empty line, where it either fits or
                // is cut, so the loop always ends.
                lines.emplace_back();
            }
        }
        i = end + 1;
    }
    std::string out = "  " + std::string(names);
    // Names that reach the text column get a line to themselves. "  --metar-timeout <SECONDS>" is
    // 27 characters long and still fits, with two blanks of padding.
    if (out.size() >= kTextColumn)
        out += "\n" + std::string(kTextColumn, ' ');
    else
        out += std::string(kTextColumn - out.size(), ' ');
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].empty())
            continue;
        out += (k ? std::string(kTextColumn, ' ') : "") + lines[k] + "\n";
    }
    return out;
}

// The defaults shown come from the profile passed in, which is the built-in one: help is answered
// before any profile file is read.
std::string helpText(const OptionContext& c, const Profile& profile, bool all) {
    std::string h = "Usage: " + c.program + " [options] [argument]\n" +
                    "A panel of buttons that types standard controller phrases.\n\nOptions:\n";
    h += helpEntry("-h, --help", "Displays help on commandline options.");
    h += helpEntry("--help-all", "Displays help including the window toolkit's options.");
    h += helpEntry("-v, --version", "Displays version information.");
    h += helpEntry("--metar-url <TEMPLATE>",
                   "Address of the METAR service; {icao} stands for the airport code (default: "
                   "the profile's; built in: " + profile.metarUrl + ").");
    h += helpEntry("--metar-timeout <SECONDS>",
                   "Upper bound of one METAR transfer in seconds (default: the profile's; built "
                   "in: " + std::to_string(profile.metarTimeoutSeconds) + ").");
    h += helpEntry("--profile <FILE>",
                   "Read the airports, runways and phrases from FILE (default: " +
                       (c.configProfilePath.empty() ? std::string("none") : c.configProfilePath) +
                       " if it exists, else the built-in Berlin profile).");
    h += helpEntry("--print-profile",
                   "Write the built-in profile, every key explained, to standard output.");
    h += helpEntry("--check-profile <FILE>",
                   "Check the profile FILE: print \"FILE: ok\" or every error, and exit with 0 "
                   "or " + std::to_string(kBadInputExit) + ".");
    h += "\nArguments:\n";
    h += helpEntry("argument", "\"1\" starts the panel at its preset place.");
    if (all && !c.toolkitHelp.empty())
        h += "\n" + c.toolkitHelp;
    return h;
}

/// What the fetch would make of a profile's METAR address, said at its place in the file.
std::optional<std::string> metarUrlProblem(const std::string& urlTemplate) {
    // The profile reader's check passes only an address, so the least timeout stands in for the
    // second setting and the answer is about the address.
    return metarSettingsProblem(urlTemplate, kMinMetarTimeout);
}

// Returns the bad-input code even for an empty list, so a caller that prints mere warnings must
// ignore the result.
int printErrors(const OptionContext& c, const std::vector<std::string>& errors) {
    for (const std::string& e : errors)
        c.err(e + "\n");
    return kBadInputExit;
}

// Exit code 1 means the answer could not be written in full, which keeps it apart from
// kBadInputExit.
int printed(const OptionContext& c, std::string_view text) { return c.out(text) ? 0 : 1; }

bool exists(const std::string& path) {
    // With an error code, a failed lookup, such as in a folder that may not be searched, counts as
    // "not there" instead of throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::u8path(path), ec);
}

} // namespace

std::variant<StartPlan, int> readStartOptions(const std::vector<std::string>& args,
                                              const OptionContext& context) {
    // The answers below have a fixed precedence, whatever the order on the command line: an error,
    // help, version, print-profile, check-profile, and only then a start. "--version --help"
    // therefore shows the help.
    const ReadArgs r = readArgs(args, context);
    if (!r.error.empty()) {
        context.err("pult: " + r.error + " (see " + context.program + " --help)\n");
        return kBadInputExit;
    }
    if (r.help || r.helpAll)
        return printed(context, helpText(context, builtinProfile(), r.helpAll));
    if (r.version)
        return printed(context, "berlin-pult " + context.version + "\n");
    if (r.printProfile)
        return printed(context, builtinProfileText());
    if (r.checkProfile) {
        const ProfileFileResult checked = readProfileFile(*r.checkProfile, metarUrlProblem);
        printErrors(context, checked.errors);
        if (!checked.profile)
            return kBadInputExit;
        printErrors(context, checked.warnings); // said, but the profile is good
        return printed(context, *r.checkProfile + ": ok\n");
    }

    // The profile of --profile FILE, else the configuration folder's profile.toml, else the
    // built-in one. Read before any window opens, so that a bad profile is reported, and
    // nothing of it used, even where no window could.
    StartPlan plan;
    std::optional<std::string> profileFile = r.profile;
    // Only a missing configuration file leads on to the built-in profile; one that exists but
    // cannot be used ends the start. A file named by --profile is not tested for existence, so
    // there is no falling back from it.
    if (!profileFile && exists(context.configProfilePath))
        profileFile = context.configProfilePath;
    if (profileFile) {
        ProfileFileResult read = readProfileFile(*profileFile, metarUrlProblem);
        if (!read.profile)
            return printErrors(context, read.errors);
        plan.profile = std::move(*read.profile);
    } else {
        plan.profile = builtinProfile();
    }

    // The options override the profile's weather settings.
    plan.metar.urlTemplate = r.metarUrl ? *r.metarUrl : plan.profile.metarUrl;
    plan.metar.timeoutSeconds = plan.profile.metarTimeoutSeconds;
    if (r.metarTimeout) {
        int timeout = 0;
        const char* first = r.metarTimeout->data();
        const char* last = first + r.metarTimeout->size();
        // Both tests are needed: "15s" converts to 15 but stops before the end, while an empty
        // text or a number too large for int sets `ec`. All of these become 0, and "15" stays 15.
        const auto [end, ec] = std::from_chars(first, last, timeout);
        // Not a whole number: out of bounds, refused below.
        plan.metar.timeoutSeconds = ec == std::errc() && end == last ? timeout : 0;
    }
    // A setting that can never fetch must not fail in silence at every round.
    if (const auto problem =
            metarSettingsProblem(plan.metar.urlTemplate, plan.metar.timeoutSeconds)) {
        // The check runs on the merged settings, so an address from the profile is judged together
        // with a timeout from the command line.
        context.err("pult: " + *problem + "\n");
        return kBadInputExit;
    }
    for (std::size_t i = 0; i < r.positional.size(); ++i)
        plan.commandLine.append(i ? " " : "").append(r.positional[i]);
    return plan;
}
