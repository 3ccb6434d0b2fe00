// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

class QUrl;

/// Where and how the weather reports are fetched.
struct MetarSettings {
    /// The report's address; "{icao}" stands for the airport code.
    QString urlTemplate = QStringLiteral("https://aviationweather.gov/api/data/metar?ids={icao}");
    /// Upper bound of one transfer, in seconds.
    int timeoutSeconds = 10;
};

/// The bounds of a transfer's timeout, in seconds.
inline constexpr int kMinMetarTimeout = 1;
inline constexpr int kMaxMetarTimeout = 3600;

/// Whether a report can be fetched from `url`: a well-formed http or https address with a host.
bool isFetchableUrl(const QUrl& url);

/// What is wrong with these settings, in a sentence for the user; nothing when they are sound.
/// The address must be fetchable and hold "{icao}", so that each airport gets its own report;
/// the timeout must lie within the bounds above.
std::optional<QString> metarSettingsProblem(const QString& urlTemplate, int timeoutSeconds);
