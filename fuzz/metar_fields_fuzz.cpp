// SPDX-License-Identifier: MIT
// Whatever a weather service sends, the fields that reach the phrases hold only digits, or VRB
// for the direction and a closing Z for the time, in their fixed lengths, and the wind rule takes
// them without fault. The report's time and gusts, and the glance texts made of them, hold up as
// well.
#include "MetarFields.h"
#include "ReportAge.h"
#include "ReportChecks.h"
#include "WeatherGlance.h"
#include "WindComponents.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool digits(std::string_view s, std::size_t min, std::size_t max) {
    if (s.size() < min || s.size() > max)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto fields = extractFields(body);
    const auto observed = observationTime(body);
    const auto gust = reportGust(body);
    check(!observed || fields);
    check(!gust || (fields && !fields->windDir.empty() && *gust >= 0 && *gust <= 999));
    check(gust.has_value() == (fields && !fields->windGust.empty()));
    if (observed) {
        check(observed->day >= 1 && observed->day <= 31 && observed->hour >= 0 &&
              observed->hour <= 23 && observed->minute >= 0 && observed->minute <= 59);
        using namespace std::chrono;
        const sys_seconds now = sys_days(year(2027) / March / day(1)) + hours(0) + minutes(30);
        const minutes age = reportAge(*observed, now);
        check(age >= minutes(0) && age < days(62));
        // A group is either of the past or a little ahead of the clock, never both.
        const minutes lead = clockLead(*observed, now);
        check(lead <= kMaxClockLag && (lead == minutes(0) || age == minutes(0)));
        check(parseTimeGroup(timeGroupText(*observed)) == observed);
    }
    // A report taken is read whole: its time among the rest. What is shown of a group that
    // cannot be read is plain text of a line's length.
    const auto unreadable = unreadableGroup(body);
    check(!unreadable || fields);
    check(!fields || unreadable || observed);
    if (unreadable) {
        check(unreadable->size() <= 27);
        for (char c : *unreadable)
            check(c > ' ' && c < 0x7f);
    }
    if (observed) {
        // A report is never older than itself.
        using namespace std::chrono;
        const sys_seconds now = sys_days(year(2027) / March / day(1)) + hours(0) + minutes(30);
        check(whyReportRefused(body, HeldReport{*observed, now}, now).has_value() ==
              unreadable.has_value());
    }
    // Only the station the report names gets it.
    const std::string station = reportStation(body);
    check(extractFields(body, station) == fields);
    check(!extractFields(body, "ZZZZ") || station == "ZZZZ");
    if (!fields)
        return 0;
    const AirportWeather& w = *fields;
    // The direction and the speed come from one wind group: both or neither.
    check(w.windDir.empty() == w.windSpeed.empty());
    check(w.windDir.empty() || w.windDir == "VRB" ||
          (digits(w.windDir, 3, 3) && w.windDir <= std::string("360")));
    check(w.windSpeed.empty() || digits(w.windSpeed, 2, 3));
    check(w.windGust.empty() || (!w.windDir.empty() && digits(w.windGust, 2, 3)));
    check(w.qnh.empty() || digits(w.qnh, 4, 4));
    check(w.altimeter.empty() || digits(w.altimeter, 4, 4));
    // The time of the group the glance reads, and only when it reads one.
    check(w.time.empty() == !observed);
    check(w.time.empty() || (digits(w.time.substr(0, 4), 4, 4) && w.time.substr(4) == "Z" &&
                             timeGroupText(*observed).substr(2) == w.time));
    const auto view = windRuleView(w.windDir);
    check(view.has_value() == (!w.windDir.empty() && w.windDir != "VRB"));
    for (int heading : {0, 80, 255, 360})
        check(!windAdvice(w, gust, heading).empty());
    check(headwindRuleView(w, 80, 260, 3).has_value() <= view.has_value());
    const AirportGlance glance{"EDDB", WeatherOrigin::OwnReport, "",
                               receiveReport(std::nullopt, "", body, w, {}), ""};
    check(!directionTooltip("A", std::span(&glance, 1), {}, 90).empty());
    Weather all{w, w, w};
    check(weatherSummary(all).size() <= 3 * 10 + 6);
    return 0;
}
