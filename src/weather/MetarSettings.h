// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/// Where and how the weather reports are fetched.
struct MetarSettings {
    /// The report's address; "{icao}" stands for the airport code.
    QString urlTemplate = QStringLiteral("https://aviationweather.gov/api/data/metar?ids={icao}");
    /// Upper bound of one transfer, in seconds.
    int timeoutSeconds = 10;
};
