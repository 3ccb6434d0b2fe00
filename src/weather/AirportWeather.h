// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

/// The weather of one airport as the phrases use it: plain texts, empty until known.
struct AirportWeather {
    std::string windDir;   ///< degrees, three digits, or "VRB"
    std::string windSpeed; ///< knots
    std::string qnh;       ///< hectopascals
    // Later additions go last, so that the many {dir, speed, qnh} literals keep their meaning.
    std::string windGust{};  ///< knots; empty when the wind has no gusts
    std::string altimeter{}; ///< hundredths of an inch of mercury, four digits
    std::string time{};      ///< the observation's hour and minute, "1350Z"
    bool operator==(const AirportWeather&) const = default;
};

/// The three Berlin airports, in the fixed order of the weather records and the grid rows.
enum class Airport : std::size_t { EDDT = 0, EDDI = 1, EDDB = 2 };

inline constexpr std::array<std::string_view, 3> kAirportCodes{"EDDT", "EDDI", "EDDB"};

using Weather = std::array<AirportWeather, 3>;

inline const AirportWeather& weatherOf(const Weather& w, Airport a) {
    return w[static_cast<std::size_t>(a)];
}
