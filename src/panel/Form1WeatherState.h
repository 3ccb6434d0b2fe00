// SPDX-License-Identifier: MIT
// The weather part of Form1's state, shared by its fetch side and its glance side.
#pragma once

#include "Form1.h"
#include "LazyMetarFetch.h"
#include "MetarFields.h"
#include "WeatherGlance.h"

#include <array>
#include <optional>
#include <string>

struct Form1::WeatherState {
    explicit WeatherState(const MetarSettings& settings) : fetch(settings) {}
    LazyMetarFetch fetch;
    WeatherOrigins origins{};
    WeatherLenders lenders{};
    std::array<std::optional<AirportWeather>, 3> roundReports; ///< of the running round
    std::array<std::optional<ReceivedReport>, 3> reports;
    std::array<std::string, 3> failures; ///< of each airport's last transfer; empty when it brought a report
};
