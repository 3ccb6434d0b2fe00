// SPDX-License-Identifier: MIT
// Whatever a profile file holds, reading it never faults, refuses with errors that have a
// place and a message, and accepts only profiles that keep every rule.
#include "PhraseTemplate.h"
#include "ProfileReader.h"
#include "Utf8Text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Traps instead of using assert, so a broken rule stops the fuzzer in builds with NDEBUG too.
void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// The limit counts code points, not bytes: "270°" counts as four though it takes five bytes in
// UTF-8.
void checkText(const std::string& s, std::size_t limit = kMaxTextChars) {
    check(!firstInvalidUtf8(s));
    check(!firstUntypableCharacter(s)); // nothing delivery would drop, nothing unseen
    check(codePointCount(s) <= limit);
}

// A phrase may hold {wind}; the wind words may not, which the use argument tells apart.
void checkPhrase(const std::string& s, TemplateUse use = TemplateUse::Phrase) {
    checkText(s);
    check(!templateFault(s, use));
    check(use == TemplateUse::Phrase || s.find("{wind}") == std::string::npos);
    // Composed with any fields, no placeholder is left, and only the fields are added.
    const std::string composed = composeTemplate(
        s, {"270", "15", "1013", "ZZZZ", "25", "270° 15 kts gusting 25", "2992", "1350Z"});
    // None of the sample values holds a brace, so a placeholder found here was left over from the
    // template itself.
    for (std::string_view p :
         {"{dir}", "{speed}", "{gust}", "{wind}", "{qnh}", "{altimeter}", "{time}", "{icao}"})
        check(composed.find(p) == std::string::npos);
}

// Both ends belong to the range.
bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

void checkProfile(const Profile& p) {
    checkText(p.caption);
    checkText(p.startupCaption);
    checkPhrase(p.testPhrase);
    check(inRange(p.staleAfterMinutes, 1, 1440));
    checkText(p.metarUrl, kMaxUrlChars);
    check(p.metarUrl.find("{icao}") != std::string::npos);
    check(inRange(p.metarTimeoutSeconds, 1, 3600));
    check(!p.airports.empty() && p.airports.size() <= kMaxAirportRows);
    // An index from zero: with a single row only 0 passes.
    check(p.viewAirport < p.airports.size());
    // Each bound is checked alone and no order is asked of the two, so 350 to 10 passes as well as
    // 10 to 350.
    check(inRange(p.westwardFrom, 0, 360) && inRange(p.westwardTo, 0, 360));
    check(inRange(p.calmLimit, 0, 99));
    for (std::size_t r = 0; r < p.airports.size(); ++r) {
        const AirportRow& row = p.airports[r];
        check(isIcaoCode(row.icao));
        // The row whose weather is borrowed is given by index and may not be the row itself: of
        // three rows, row 1 may name 0 or 2.
        check(!row.weatherFrom || (*row.weatherFrom < p.airports.size() && *row.weatherFrom != r));
        for (const RunwaySet* set : {&row.east, &row.west}) {
            checkText(set->label);
            check(inRange(set->heading, 0, 360));
            for (const std::string* phrase :
                 {&set->taxi, &set->takeoff, &set->ils, &set->land, &set->vacate})
                checkPhrase(*phrase);
        }
    }
    for (const std::string* words : {&p.windWords.steady, &p.windWords.gusting,
                                     &p.windWords.variable, &p.windWords.calm})
        checkPhrase(*words, TemplateUse::WindWords);
    for (const CaptionedPhrase& c : p.contacts) {
        checkText(c.caption);
        checkPhrase(c.phrase);
    }
    for (const CaptionedPhrase& e : p.extras) {
        checkText(e.caption);
        checkPhrase(e.phrase);
        check(inRange(e.repeat, 1, 10));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ProfileReadResult r = readProfile(text);
    // Exactly one of the two holds: a profile without errors, or errors without a profile. Both
    // together or neither trap.
    check(r.profile.has_value() != !r.errors.empty());
    for (const ProfileError& e : r.errors) {
        // Lines and columns count from 1, so a 0 would mean an error without a place.
        check(e.line >= 1 && e.column >= 1 && !e.message.empty());
        check(e.message.find('\n') == std::string::npos);
    }
    if (r.profile)
        checkProfile(*r.profile);
    return 0;
}
