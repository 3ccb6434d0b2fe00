// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Where and how the weather reports are fetched.
struct MetarSettings {
    /// The report's address; "{icao}" stands for the airport code.
    std::string urlTemplate = "https://aviationweather.gov/api/data/metar?ids={icao}";
    /// Upper bound of one transfer, in seconds.
    int timeoutSeconds = 10;
};

/// The bounds of a transfer's timeout, in seconds.
inline constexpr int kMinMetarTimeout = 1;
inline constexpr int kMaxMetarTimeout = 3600;

/// Whether a report can be fetched from `url`: a well-formed http or https address with a host
/// (the scheme in any case).
bool isFetchableUrl(std::string_view url);

/// The scheme of `url` in lower case ("https"); empty when it has none.
std::string urlScheme(std::string_view url);

/// What is wrong with these settings, in a sentence for the user; nothing when they are sound.
/// The address must be fetchable and hold "{icao}", so that each airport gets its own report;
/// the timeout must lie within the bounds above.
std::optional<std::string> metarSettingsProblem(std::string_view urlTemplate, int timeoutSeconds);

/// `urlTemplate` with every "{icao}" replaced by `code`.
std::string metarUrlFor(std::string_view urlTemplate, std::string_view code);
