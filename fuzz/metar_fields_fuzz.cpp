// SPDX-License-Identifier: MIT
// Whatever a weather service sends, the fields that reach the phrases hold only digits, or VRB
// for the direction, in their fixed lengths, and the wind rule takes them without fault.
#include "MetarFields.h"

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
    check(w.qnh.empty() || digits(w.qnh, 4, 4));
    const auto view = windRuleView(w.windDir);
    check(view.has_value() == (!w.windDir.empty() && w.windDir != "VRB"));
    Weather all{w, w, w};
    check(weatherSummary(all).size() <= 3 * 10 + 6);
    return 0;
}
