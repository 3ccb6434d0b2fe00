// SPDX-License-Identifier: MIT
#pragma once

#include "AirportWeather.h"
#include "FetchFailure.h"

#include <ostream>

/// Readable failures: GoogleTest prints the fields instead of the bytes.
inline void PrintTo(const AirportWeather& w, std::ostream* os) {
    *os << '{' << '"' << w.windDir << "\", \"" << w.windSpeed << "\", \"" << w.qnh << "\", \""
        << w.windGust << "\", \"" << w.altimeter << "\", \"" << w.time << "\"}";
}

inline void PrintTo(const FetchFailure& f, std::ostream* os) { *os << describe(f); }
