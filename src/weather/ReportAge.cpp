// SPDX-License-Identifier: MIT
#include "ReportAge.h"
#include "MetarGroups.h"

#include <cstdio>

using namespace std::chrono;

namespace {

// Needs at least two characters, both digits; parseTimeGroup() checks that before it calls.
int twoDigits(std::string_view s) { return (s[0] - '0') * 10 + (s[1] - '0'); }

// Two is the least width, not a limit: 5 gives "05", 123 gives "123".
std::string twoDigitText(long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02ld", v);
    return buf;
}

} // namespace

std::optional<ObservationTime> parseTimeGroup(std::string_view g) {
    // The exact length makes every index and substr() below valid.
    if (g.size() != 7 || g[6] != 'Z')
        return std::nullopt;
    for (std::size_t i = 0; i < 6; ++i)
        if (g[i] < '0' || g[i] > '9')
            return std::nullopt;
    const ObservationTime t{twoDigits(g.substr(0, 2)), twoDigits(g.substr(2, 2)),
                            twoDigits(g.substr(4, 2))};
    // The day is checked without its month, so 31 passes here; observationInstant() skips the
    // months that have no such day.
    if (t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59)
        return std::nullopt;
    return t;
}

std::optional<ObservationTime> observationTime(std::string_view body) {
    const auto report = splitReport(body);
    return report ? parseTimeGroup(report->time) : std::nullopt;
}

sys_seconds observationInstant(ObservationTime obs, sys_seconds now) {
    // Year and month travel together, so stepping back from January lands in December of the year
    // before.
    const year_month thisMonth = year_month_day(floor<days>(now)).year() /
                                 year_month_day(floor<days>(now)).month();
    const auto timeOfDay = hours(obs.hour) + minutes(obs.minute);
    // From next month (a group just after midnight of the 1st read late on the 31st) backwards;
    // a day 31 exists at least every second month.
    for (int back = -1; back <= 12; ++back) {
        const year_month_day date = (thisMonth - months(back)) / day(unsigned(obs.day));
        // For example, day 31 in a month of 30 days.
        if (!date.ok())
            continue;
        const sys_seconds t = sys_days(date) + timeOfDay;
        // Candidates run from late to early, so the first that fits is the latest. Read on the
        // 15th at 10:00, "151700Z" is seven hours ahead this month, over the limit of six, and
        // falls to the 15th of the month before.
        if (t <= now + kMaxClockLag)
            return t;
    }
    return now; // not reached for a day of 1 to 31
}

minutes reportAge(ObservationTime obs, sys_seconds now) {
    // floor rounds towards minus infinity, so a group 30 seconds ahead gives -1, which the next
    // line turns into 0.
    const auto age = floor<minutes>(now - observationInstant(obs, now));
    return age < minutes(0) ? minutes(0) : age;
}

minutes clockLead(ObservationTime obs, sys_seconds now) {
    const auto lead = floor<minutes>(observationInstant(obs, now) - now);
    return lead < minutes(0) ? minutes(0) : lead;
}

std::string ageText(ObservationTime obs, sys_seconds now) {
    // A lead below one minute counts as 0 here, and the text then reads "0 min old".
    if (const minutes lead = clockLead(obs, now); lead > minutes(0))
        return formatAge(lead) + " ahead of this computer's clock";
    return formatAge(reportAge(obs, now)) + " old";
}

std::string formatAge(minutes age) {
    const long m = age.count();
    if (m < 60)
        return std::to_string(m) + " min";
    if (m < 24 * 60)
        return std::to_string(m / 60) + " h " + twoDigitText(m % 60) + " min";
    // Minutes are dropped from a day on: 4565 min is 3 days, and 76 hours modulo 24 leaves 4, so
    // "3 d 04 h".
    return std::to_string(m / (24 * 60)) + " d " + twoDigitText(m / 60 % 24) + " h";
}

std::string timeGroupText(ObservationTime obs) {
    return twoDigitText(obs.day) + twoDigitText(obs.hour) + twoDigitText(obs.minute) + "Z";
}
