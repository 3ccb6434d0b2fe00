// SPDX-License-Identifier: MIT
#include "ProfileReader.h"

#include "Hotkey.h"
#include "PhraseTemplate.h"
#include "TomlGuard.h"
#include "Utf8Text.h"

#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <initializer_list>

namespace {

/// A text from the file, or the parser's words about it, fit for a one-line message: control
/// characters written as escapes, and cut short when long.
std::string printable(std::string_view s, std::size_t maxChars = 400) {
    // The limit counts characters of the input, not bytes of the output, so an escape such as \x1B
    // counts as one.
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. The cut
        // therefore falls in front of a whole character: with a limit of 2, "äbc" becomes "äb...".
        if ((c & 0xC0) != 0x80 && ++chars > maxChars) {
            out += "...";
            break;
        }
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7F) {
            // `c` is unsigned, so both halves index within the sixteen digits: 0x1B gives '1' and
            // 'B'.
            const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else
            out += char(c);
    }
    return out;
}

/// A value as the file wrote it, for a message: 400, "10", 2.5, true; its kind otherwise.
std::string echo(const toml::node& node) {
    // The kinds are tried one by one and each returns at once, so the last line is reached only by
    // what TOML has left: dates, times and both together.
    if (const auto* i = node.as_integer())
        return std::to_string(i->get());
    if (const auto* s = node.as_string())
        return '"' + printable(fromTomlCopy(s->get()), 40) + '"';
    if (const auto* f = node.as_floating_point()) {
        char buf[40];
        // Without a precision to_chars writes the shortest digits that read back as the same
        // number, so 2.5 stays "2.5"; 40 bytes are ample for that.
        const auto end = std::to_chars(buf, buf + sizeof buf, f->get()).ptr;
        return std::string(buf, end);
    }
    if (const auto* b = node.as_boolean())
        return b->get() ? "true" : "false";
    if (node.is_table())
        return "a table";
    if (node.is_array())
        return "a list";
    return "a date or time";
}

/// A character a profile may not hold anywhere, as it stands or escaped, wherever it stands:
/// one that shows nothing reliable. The plane the parser's copy lends out is private use, so it
/// is among them.
bool refusedInProfile(char32_t c) {
    return isInvisibleCharacter(c);
}

// Names the character by description, since printing it would show the user nothing useful.
std::string refusal(char32_t c) {
    return describeCharacter(c) + " has no place in a profile: " + whyUnseen(c);
}

/// The parser's message for a text in quotes that runs past its line or the file, said as what
/// it is and put where the text opens. Nothing when the failure is another.
std::optional<ProfileError> unclosedText(std::string_view text, const toml::parse_error& e) {
    // The parser gives no error code to test, so its wording is searched. If the word is not there
    // the caller falls back to the parser's own message, which is less helpful but still placed.
    if (e.description().find("string") == std::string_view::npos)
        return std::nullopt;
    const auto open = firstUnclosedString(text);
    if (!open)
        return std::nullopt;
    // Only where the parser stopped where the text ran out: at the end of its line, or at the
    // end of the file (which the parser places at the last line break).
    const bool sameEnd = open->atEndOfFile
                             ? e.description().find("end-of-file") != std::string_view::npos
                             : open->ranOut.line == int(e.source().begin.line) &&
                                   open->ranOut.column == int(e.source().begin.column);
    if (!sameEnd)
        return std::nullopt;
    // A quote of one character must close on its own line; a tripled one may run over many, so
    // only the end of the file ends the search for it.
    const std::string quote(open->quote);
    return ProfileError{open->opened.line, open->opened.column,
                        "the text in quotes that starts here is not closed: the closing " + quote +
                            (quote.size() == 1 ? " is missing before the line ends"
                                               : " is missing before the file ends")};
}

/// Where a region of the file begins, counted from 1 (the parser gives 0 for none).
TextPlace placeOf(const toml::source_region& region) {
    return {int(std::max<toml::source_index>(region.begin.line, 1)),
            int(std::max<toml::source_index>(region.begin.column, 1))};
}

/// What a text is for; phrases and wind words may hold placeholders, the address must hold
/// {icao}.
enum class TextKind { Plain, Phrase, WindWords, Url };

// Walks the parsed tables and fills a Profile, collecting faults instead of stopping at the first.
// The helpers accept a null node in silence, because `need` has already reported a missing key and
// an optional one is no fault. A refused value leaves its field at the default and the walk goes
// on, so the profile may be used only if `errors` is empty at the end. Call setTopLevel before
// `profile`, and use one Reader per file, since the hotkeys seen so far are kept in it.
class Reader {
public:
    explicit Reader(const UrlCheck& checkUrl) : m_checkUrl(checkUrl) {}

    std::vector<ProfileError> errors;
    std::vector<ProfileError> warnings;

    void error(const toml::source_region& at, std::string message) {
        error(placeOf(at), std::move(message));
    }
    void error(TextPlace at, std::string message) {
        errors.push_back({at.line, at.column, std::move(message)});
    }

    /// The places a key or a table missing from the top level is reported at: where the
    /// top-level keys end (the first table heading), and the end of the file, where a table may
    /// always be added.
    void setTopLevel(const toml::table& root, TextPlace endOfFile) {
        m_root = &root;
        m_endOfFile = endOfFile;
        for (auto&& [key, node] : root) {
            // A table or an array of tables under a heading starts before its key, at the '['.
            const toml::source_position at = node.source().begin;
            if (at.line == 0 || !(at < key.source().begin))
                continue;
            const TextPlace heading{int(at.line), int(at.column)};
            // The table is walked in the order of its keys, not of the file, so the earliest
            // heading has to be searched for.
            if (!m_firstHeading || std::pair(heading.line, heading.column) <
                                       std::pair(m_firstHeading->line, m_firstHeading->column))
                m_firstHeading = heading;
        }
    }

    /// Reports every key of `table` that is not one of `known`.
    void onlyKeys(const toml::table& table, std::string_view where,
                  std::initializer_list<std::string_view> known) {
        // Goes through the whole table, so several misspelt keys are reported in one run, each at
        // its own place.
        for (auto&& [key, node] : table)
            if (std::find(known.begin(), known.end(), key.str()) == known.end())
                error(key.source(), "unknown key '" + printable(fromTomlCopy(key.str()), 60) + "'" +
                                        std::string(where.empty() ? "" : " in ") +
                                        std::string(where));
    }

    /// The node of a required key, or an error at the table.
    const toml::node* need(const toml::table& table, std::string_view where,
                           std::string_view key) {
        const toml::node* node = table.get(key);
        if (node)
            return node;
        const std::string message = "missing key '" + std::string(key) + "'" +
                                    std::string(where.empty() ? "" : " in ") + std::string(where);
        if (&table != m_root)
            error(table.source(), message);
        else if (m_firstHeading)
            error(*m_firstHeading, message + ", which goes above the first table heading");
        else
            error(m_endOfFile, message);
        return nullptr;
    }

    // Gives the text only if it passes every check for its kind. The checks form one chain, so a
    // text gets at most one error, that of the first check it fails.
    std::optional<std::string> text(const toml::node* node, std::string_view key,
                                    TextKind kind = TextKind::Plain) {
        if (!node)
            return std::nullopt;
        const auto* value = node->as_string();
        if (!value) {
            error(node->source(), "'" + std::string(key) + "' must be a text in quotes");
            return std::nullopt;
        }
        // The parser worked on a changed copy of the file, so its strings are turned back before
        // they are measured, checked or kept.
        const std::string s = fromTomlCopy(value->get());
        const std::size_t limit = kind == TextKind::Url ? kMaxUrlChars : kMaxTextChars;
        std::optional<std::string> fault;
        // The joiner gets words of its own because it is refused only outside an emoji, and its
        // description alone would not tell the user that.
        if (const auto bad = firstUntypableCharacter(s))
            fault = isControlCharacter(*bad) ? "holds a control character"
                    : isEmojiJoiner(*bad) ? "holds " + describeCharacter(*bad) + " outside an emoji"
                                          : "holds " + describeCharacter(*bad);
        else if (codePointCount(s) > limit)
            fault = "is longer than " + std::to_string(limit) + " characters";
        else if (kind == TextKind::Phrase || kind == TextKind::WindWords) {
            // templateFault gives a noun phrase, which makes the sentence "'phrase' holds a '}'
            // that closes no placeholder".
            if (auto t = templateFault(s, kind == TextKind::WindWords ? TemplateUse::WindWords
                                                                      : TemplateUse::Phrase))
                fault = "holds " + *t;
        } else if (kind == TextKind::Url && s.find("{icao}") == std::string::npos) {
            fault = "needs {icao} where the airport code goes";
        } else if (kind == TextKind::Url && m_checkUrl) {
            // The caller's check comes last and sees only addresses that passed the others. Its
            // answer is a whole message, so it is reported without the key's name in front.
            if (auto problem = m_checkUrl(s)) {
                error(node->source(), printable(*problem));
                return std::nullopt;
            }
        }
        if (fault) {
            error(node->source(), "'" + std::string(key) + "' " + *fault);
            return std::nullopt;
        }
        return s;
    }

    std::optional<int> number(const toml::node* node, std::string_view key, int lo, int hi) {
        if (!node)
            return std::nullopt;
        // TOML integers have 64 bits; the range is tested on the full value, so the cast to int
        // below cannot lose anything. Texts are not converted: "10" in quotes is refused like any
        // other wrong kind.
        const auto* value = node->as_integer();
        if (!value || value->get() < lo || value->get() > hi) {
            error(node->source(), "'" + std::string(key) + "' must be a whole number from " +
                                      std::to_string(lo) + " to " + std::to_string(hi) +
                                      ", not " + echo(*node));
            return std::nullopt;
        }
        return int(value->get());
    }

    // Null stands both for a table that is absent and for one of the wrong kind. Callers skip both
    // alike, since the second has been reported here.
    const toml::table* table(const toml::node* node, std::string_view key) {
        if (!node)
            return nullptr;
        const toml::table* t = node->as_table();
        if (!t)
            error(node->source(), "'" + std::string(key) + "' must be a table");
        return t;
    }

    /// The tables of an array of tables `[[key]]`, checked to number from `lo` to `hi`.
    std::vector<const toml::table*> tables(const toml::table& root, std::string_view key,
                                           std::size_t lo, std::size_t hi) {
        // An absent key is not an error by itself: it counts as no tables and fails the number
        // check below whenever `lo` is above zero.
        std::vector<const toml::table*> out;
        const toml::node* node = root.get(key);
        const toml::array* array = node ? node->as_array() : nullptr;
        if (node && !array) {
            error(node->source(), "'" + std::string(key) + "' must be tables [[" +
                                      std::string(key) + "]]");
            // Returns before the count is checked, so that one wrong value does not give a second
            // message about missing tables.
            return out;
        }
        if (array)
            for (const toml::node& element : *array) {
                if (const toml::table* t = element.as_table())
                    out.push_back(t);
                else
                    error(element.source(), "each '" + std::string(key) + "' must be a table");
            }
        // Counts the elements that are tables, not the length of the array. The list is returned
        // even when the number is wrong, so that the tables in it are still checked; callers with
        // fixed storage must limit their loops themselves.
        if (out.size() < lo || out.size() > hi) {
            const std::string count = lo == hi ? "exactly " + std::to_string(lo)
                                               : std::to_string(lo) + " to " + std::to_string(hi);
            const std::string message = "the profile needs " + count + " [[" +
                                        std::string(key) + "]] tables, not " +
                                        std::to_string(out.size());
            // An existing array is reported where it stands; without one the end of the file is
            // named, where the missing tables can be added.
            if (array)
                error(array->source(), message);
            else
                error(m_endOfFile, message);
        }
        return out;
    }

    // Nothing means that the value was absent or already reported, and the field keeps what it
    // had.
    template <class T> static void set(T& target, std::optional<T> value) {
        if (value)
            target = std::move(*value);
    }

    /// A hotkey text, checked to name a key the panel can register and to be no other control's.
    void hotkey(const toml::node* node, std::string_view key, std::optional<Hotkey>& out) {
        const auto written = text(node, key);
        if (!written)
            return;
        auto parsed = parseHotkey(*written);
        if (auto* fault = std::get_if<std::string>(&parsed)) {
            error(node->source(), "'" + std::string(key) + "' \"" + printable(*written, 60) + "\" " +
                                      *fault);
            return;
        }
        const Hotkey h = std::get<Hotkey>(parsed);
        // Only hotkeys that parsed are remembered, together with their place, for hotkeysUnique to
        // compare. A faulty one is never also reported as a duplicate.
        m_hotkeys.emplace_back(h, placeOf(node->source()));
        out = h;
        // X11 keyboard maps give Ctrl+Alt (and no Shift) on F1 to F12 to the console switch,
        // which never lets the keys reach a program. Only said: the profile may serve Windows.
        bool consoleKey = false;
        // Compares whole names, so F13 to F24 and the keypad keys do not match.
        for (int n = 1; n <= 12; ++n)
            consoleKey = consoleKey || h.key->name == "F" + std::to_string(n);
        // Super is left out of the mask, so it makes no difference: Ctrl+Alt+F5 and
        // Ctrl+Alt+Super+F5 are warned about, Ctrl+Alt+Shift+F5 is not.
        if (consoleKey && (h.modifiers & (kCtrl | kAlt | kShift)) == (kCtrl | kAlt))
            warnings.push_back({placeOf(node->source()).line, placeOf(node->source()).column,
                                "'" + std::string(key) + "' " + h.text() +
                                    " never reaches the panel on Linux, where it switches to "
                                    "another console; it works on Windows"});
    }

    /// Each hotkey that an earlier line of the file gave already, reported where it is given
    /// again.
    void hotkeysUnique() {
        // The hotkeys were gathered in the order of the walk, which is not that of the file. They
        // are sorted by place first, so that the later one is the one blamed. Must run after every
        // hotkey has been read.
        std::stable_sort(m_hotkeys.begin(), m_hotkeys.end(), [](const auto& a, const auto& b) {
            return std::pair(a.second.line, a.second.column) <
                   std::pair(b.second.line, b.second.column);
        });
        for (std::size_t i = 0; i < m_hotkeys.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (m_hotkeys[j].first == m_hotkeys[i].first) {
                    const TextPlace first = m_hotkeys[j].second;
                    error(m_hotkeys[i].second,
                          "the hotkey " + m_hotkeys[i].first.text() +
                              " is already taken at line " + std::to_string(first.line) +
                              ", column " + std::to_string(first.column) +
                              "; each button needs its own");
                    break;
                }
    }

    /// The optional table of hotkeys `hotkey = { name = "Ctrl+Alt+T", ... }` of a table whose
    /// buttons `names` stand for.
    void hotkeyTable(const toml::table& owner, std::string_view where,
                     std::initializer_list<std::pair<std::string_view, std::optional<Hotkey>*>> names) {
        // The table is optional: get() gives null when it is absent, and then nothing is reported.
        const toml::table* t = table(owner.get("hotkey"), "hotkey");
        if (!t)
            return;
        for (auto&& [key, node] : *t) {
            // A named copy: clang before 16 cannot capture a structured binding.
            const std::string_view name = key.str();
            // `names` pairs each allowed key with the field it fills, so the check, the list in
            // the message and the assignment cannot drift apart.
            const auto it = std::find_if(names.begin(), names.end(),
                                         [&](const auto& n) { return n.first == name; });
            if (it == names.end()) {
                std::string known;
                for (const auto& n : names)
                    known += (known.empty() ? "" : ", ") + std::string(n.first);
                error(key.source(), "unknown key '" + printable(fromTomlCopy(key.str()), 60) +
                                        "' in " + std::string(where) + " (there are " + known +
                                        ")");
                continue;
            }
            hotkey(&node, key.str(), *it->second);
        }
    }

    // A null table was reported when it was looked up, so the row goes on without this set.
    void runwaySet(const toml::table* t, std::string_view where, RunwaySet& out) {
        if (!t)
            return;
        onlyKeys(*t, where,
                 {"label", "heading", "taxi", "takeoff", "ils", "land", "vacate", "hotkey"});
        set(out.label, text(need(*t, where, "label"), "label"));
        set(out.heading, number(need(*t, where, "heading"), "heading", 0, 360));
        // Each key is paired with a pointer to its member, so one loop reads the five phrases. All
        // five are required and may hold placeholders.
        for (auto [key, member] :
             {std::pair{"taxi", &RunwaySet::taxi}, std::pair{"takeoff", &RunwaySet::takeoff},
              std::pair{"ils", &RunwaySet::ils}, std::pair{"land", &RunwaySet::land},
              std::pair{"vacate", &RunwaySet::vacate}})
            set(out.*member, text(need(*t, where, key), key, TextKind::Phrase));
        // `where` must end in a bracket, which is cut off to extend the name: "[airport.east]"
        // becomes "[airport.east.hotkey]".
        hotkeyTable(*t, std::string(where.substr(0, where.size() - 1)) + ".hotkey]",
                    {{"taxi", &out.taxiHotkey},
                     {"takeoff", &out.takeoffHotkey},
                     {"ils", &out.ilsHotkey},
                     {"land", &out.landHotkey},
                     {"vacate", &out.vacateHotkey}});
    }

    void captioned(const toml::table& t, std::string_view where, bool withRepeat,
                   CaptionedPhrase& out) {
        // `repeat` is required where it is allowed and an unknown key where it is not, so a
        // contact that has one is refused rather than ignored.
        if (withRepeat)
            onlyKeys(t, where, {"caption", "phrase", "repeat", "hotkey"});
        else
            onlyKeys(t, where, {"caption", "phrase", "hotkey"});
        set(out.caption, text(need(t, where, "caption"), "caption"));
        set(out.phrase, text(need(t, where, "phrase"), "phrase", TextKind::Phrase));
        if (withRepeat)
            set(out.repeat, number(need(t, where, "repeat"), "repeat", 1, 10));
        // Here the key holds a single text, unlike the table of the same name in a runway set or
        // at the top level.
        if (const toml::node* n = t.get("hotkey"))
            hotkey(n, "hotkey", out.hotkey);
    }

    /// The row of the airport `code` names, or an error at `node`.
    std::optional<std::size_t> airportRow(const toml::node* node, std::string_view key,
                                          const std::vector<std::string>& codes) {
        // The index found in `codes` is used as the row's index, so `codes` must hold one entry
        // for each row, faulty rows included. The comparison is exact, so small letters do not
        // match.
        const auto code = text(node, key);
        if (!code)
            return std::nullopt;
        const auto it = std::find(codes.begin(), codes.end(), *code);
        if (it == codes.end()) {
            error(node->source(), "'" + std::string(key) + "' names " + *code +
                                      ", which is no airport of this profile");
            return std::nullopt;
        }
        return std::size_t(it - codes.begin());
    }

    // The order matters in places: the airports come before the view, whose airport is looked up
    // among their codes, the start-up caption comes after the view, and the hotkeys are compared
    // once all are read. Required keys go through `need`, optional ones through a plain get().
    Profile profile(const toml::table& root) {
        Profile p;
        onlyKeys(root, "", {"caption", "startup_caption", "test_phrase", "stale_after_minutes",
                            "metar", "view", "wind_words", "airport", "contact", "extra",
                            "hotkey"});
        set(p.caption, text(need(root, "", "caption"), "caption"));
        if (const toml::node* n = root.get("startup_caption"))
            set(p.startupCaption, text(n, "startup_caption"));
        set(p.testPhrase, text(need(root, "", "test_phrase"), "test_phrase", TextKind::Phrase));
        if (const toml::node* n = root.get("stale_after_minutes"))
            set(p.staleAfterMinutes, number(n, "stale_after_minutes", 1, 1440));

        // Set before the table is looked at, so it stays in force when the table or its url is
        // missing.
        p.metarUrl = "https://aviationweather.gov/api/data/metar?ids={icao}";
        if (const toml::table* metar = table(root.get("metar"), "metar")) {
            onlyKeys(*metar, "[metar]", {"url", "timeout"});
            if (const toml::node* n = metar->get("url"))
                set(p.metarUrl, text(n, "url", TextKind::Url));
            if (const toml::node* n = metar->get("timeout"))
                set(p.metarTimeoutSeconds, number(n, "timeout", 1, 3600));
        }

        const auto rows = tables(root, "airport", 1, kMaxAirportRows);
        std::vector<std::string> codes;
        for (const toml::table* t : rows) {
            AirportRow row;
            onlyKeys(*t, "[[airport]]", {"icao", "weather_from", "east", "west"});
            if (const auto code = text(need(*t, "[[airport]]", "icao"), "icao")) {
                // Not null here: a code was read, so the key exists.
                const toml::node* at = t->get("icao");
                const auto earlier = std::find(codes.begin(), codes.end(), *code);
                // The form is checked before the duplicate, because a faulty row leaves an empty
                // entry in `codes`; an empty 'icao' would otherwise match that and be called a
                // repetition.
                if (!isIcaoCode(*code))
                    error(at->source(),
                          "'icao' must be four capital letters or digits, not " + *code);
                else if (earlier != codes.end()) {
                    // Two rows of one airport would make every reference to it ambiguous.
                    const TextPlace first =
                        placeOf(rows[std::size_t(earlier - codes.begin())]->get("icao")->source());
                    error(at->source(), "the airport " + *code + " is already given at line " +
                                            std::to_string(first.line) + ", column " +
                                            std::to_string(first.column) +
                                            "; each [[airport]] row needs its own");
                } else
                    row.icao = *code;
            }
            // Added even when the code was refused, as an empty text, so that `codes`, `rows` and
            // the profile's airports keep the same indices. With a faulty second row of three, the
            // third is still found at index 2.
            codes.push_back(row.icao);
            runwaySet(table(need(*t, "[[airport]]", "east"), "east"), "[airport.east]", row.east);
            runwaySet(table(need(*t, "[[airport]]", "west"), "west"), "[airport.west]", row.west);
            p.airports.push_back(std::move(row));
        }
        // References are resolved once every code is known, so a row may name a later one.
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (const toml::node* n = rows[r]->get("weather_from")) {
                // A reference that cannot be resolved gives nothing, which is stored as it is: the
                // row then has no substitute, and the error is already noted.
                const auto from = airportRow(n, "weather_from", codes);
                if (from && *from == r)
                    error(n->source(), "'weather_from' names the row's own airport");
                else
                    p.airports[r].weatherFrom = from;
            }

        if (const toml::table* view = table(root.get("view"), "view")) {
            onlyKeys(*view, "[view]",
                     {"rule", "airport", "westward_from", "westward_to", "calm_limit"});
            if (const toml::node* n = view->get("rule")) {
                const auto rule = text(n, "rule");
                // An optional without a value equals neither word. The last branch asks for a
                // value, so a rule that `text` has refused is not reported twice.
                if (rule == "angle")
                    p.viewRule = ViewRule::Angle;
                else if (rule == "headwind")
                    p.viewRule = ViewRule::Headwind;
                else if (rule)
                    error(n->source(), "'rule' must be \"angle\" or \"headwind\"");
            }
            // Without any row the missing airports are reported already, and the lookup would only
            // add a second error for the same cause.
            if (const toml::node* n = view->get("airport"); n && !rows.empty())
                set(p.viewAirport, airportRow(n, "airport", codes));
            if (const toml::node* n = view->get("westward_from"))
                set(p.westwardFrom, number(n, "westward_from", 0, 360));
            // The two limits are not compared with each other, because a start above the end is a
            // valid range across north: 300 to 60 covers 300 to 360 and 0 to 60.
            if (const toml::node* n = view->get("westward_to"))
                set(p.westwardTo, number(n, "westward_to", 0, 360));
            if (const toml::node* n = view->get("calm_limit"))
                set(p.calmLimit, number(n, "calm_limit", 0, 99));
        }
        // Every text here is optional, and one that is missing or refused keeps the default of
        // WindWords.
        if (const toml::table* words = table(root.get("wind_words"), "wind_words")) {
            onlyKeys(*words, "[wind_words]", {"steady", "gusting", "variable", "calm"});
            for (auto [key, member] :
                 {std::pair{"steady", &WindWords::steady},
                  std::pair{"gusting", &WindWords::gusting},
                  std::pair{"variable", &WindWords::variable}, std::pair{"calm", &WindWords::calm}})
                if (const toml::node* n = words->get(key))
                    set(p.windWords.*member, text(n, key, TextKind::WindWords));
        }
        // Also fills in for a start-up caption that is present but empty. The index is kept within
        // the rows before it is used.
        if (p.startupCaption.empty() && !p.airports.empty())
            p.startupCaption = "Aktive RWY's werden bestimmt durch Windrichtung in " +
                               p.airports[std::min(p.viewAirport, p.airports.size() - 1)].icao;

        // Both limits are the size of the array, which asks for exactly six. The list may still
        // have another length after an error, so the loop is bounded by both: surplus tables are
        // not read, and missing ones leave their entries empty.
        const auto contacts = tables(root, "contact", p.contacts.size(), p.contacts.size());
        for (std::size_t i = 0; i < contacts.size() && i < p.contacts.size(); ++i)
            captioned(*contacts[i], "[[contact]]", false, p.contacts[i]);
        // As with the contacts, but five, and each with its `repeat`.
        const auto extras = tables(root, "extra", p.extras.size(), p.extras.size());
        for (std::size_t i = 0; i < extras.size() && i < p.extras.size(); ++i)
            captioned(*extras[i], "[[extra]]", true, p.extras[i]);
        hotkeyTable(root, "[hotkey]",
                    {{"calibrate", &p.calibrateHotkey},
                     {"east", &p.eastHotkey},
                     {"west", &p.westHotkey},
                     {"all", &p.allHotkey},
                     {"test", &p.testHotkey}});
        // Last, since a hotkey may be repeated anywhere: in a runway set, a contact, an extra or
        // the table just read.
        hotkeysUnique();
        return p;
    }

private:
    // Held by reference, so the checker given to the constructor must outlive the Reader.
    const UrlCheck& m_checkUrl;
    const toml::table* m_root = nullptr;
    // Empty when the file has no table heading; `need` then reports at the end of the file.
    std::optional<TextPlace> m_firstHeading;
    TextPlace m_endOfFile;
    std::vector<std::pair<Hotkey, TextPlace>> m_hotkeys; ///< taken so far, where
};

} // namespace

// Works in stages: encoding, unseen characters, TOML syntax, escaped characters, then the content.
// A fault in an early stage returns at once with a single error, because the later stages rely on
// it; only the last one collects several. The result holds either a profile, perhaps with
// warnings, or errors, never both.
ProfileReadResult readProfile(std::string_view text, const UrlCheck& checkUrl) {
    ProfileReadResult result;
    if (const auto bad = firstInvalidUtf8(text)) {
        result.errors.push_back({bad->line, bad->column, "the file is not UTF-8 text"});
        return result;
    }
    // A byte order mark is the parser's to skip, and counts for no column.
    const std::string_view body = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
    // Comments and keys too: such a character makes the file read otherwise than it looks.
    if (const auto unseen = firstUnseenCharacter(body)) {
        // The end of the text in front of the character is the place of the character itself,
        // which turns the byte offset into line and column.
        const TextPlace at = endPlace(body.substr(0, unseen->offset));
        result.errors.push_back({at.line, at.column, refusal(unseen->codePoint)});
        return result;
    }
    // The parser gets the copy, but places are looked up in the original, so what it reports is
    // compared with and shown against the user's own text.
    const std::string copy = tomlCopy(text);
    toml::parse_result parsed = toml::parse(copy);
    if (parsed.failed()) {
        const toml::parse_error& e = parsed.error();
        // The friendlier message is tried first, and the parser's own is used when the failure is
        // of another kind.
        if (auto unclosed = unclosedText(text, e))
            result.errors.push_back(std::move(*unclosed));
        else {
            const TextPlace at = placeOf(e.source());
            // The description may quote the file, so it is turned back from the copy's characters
            // and made fit for one line.
            result.errors.push_back(
                {at.line, at.column, printable(fromTomlCopy(e.description()))});
        }
        return result;
    }
    // The same characters written as escapes: the parser decodes them, and a private-use one
    // would come back from the copy as another letter. An escaped joiner is judged in the text
    // it ends up in.
    if (const auto escaped = firstEscapeWhere(text, refusedInProfile)) {
        result.errors.push_back(
            {escaped->place.line, escaped->place.column, refusal(escaped->codePoint)});
        return result;
    }
    Reader reader(checkUrl);
    // Must come before `profile`, which needs these places for missing keys. `body` has no byte
    // order mark, so the columns agree with the parser's.
    reader.setTopLevel(parsed.table(), endPlace(body));
    Profile profile = reader.profile(parsed.table());
    // Warnings go along only with a profile; when there are errors they are dropped.
    if (reader.errors.empty()) {
        result.profile = std::move(profile);
        result.warnings = std::move(reader.warnings);
        std::stable_sort(result.warnings.begin(), result.warnings.end(),
                         [](const auto& a, const auto& b) {
                             return std::pair(a.line, a.column) < std::pair(b.line, b.column);
                         });
    } else {
        result.errors = std::move(reader.errors);
        // The walk reports by subject, so the errors are put in the order of the file. The sort is
        // stable, which keeps errors at one place as they were found: 'caption' and 'test_phrase',
        // both missing, stand at the same heading in that order.
        std::stable_sort(result.errors.begin(), result.errors.end(), [](const auto& a, const auto& b) {
            return std::pair(a.line, a.column) < std::pair(b.line, b.column);
        });
    }
    return result;
}

std::string formatProfileError(std::string_view file, const ProfileError& error) {
    return std::string(file) + ':' + std::to_string(error.line) + ':' +
           std::to_string(error.column) + ": " + error.message;
}

// Puts the word into the message and leaves the rest to formatProfileError, so both kinds of line
// keep the same form.
std::string formatProfileWarning(std::string_view file, const ProfileError& warning) {
    return formatProfileError(file, {warning.line, warning.column, "warning: " + warning.message});
}
