// SPDX-License-Identifier: MIT
#pragma once

#include "AirportWeather.h"
#include "FetchFailure.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

/// What one airport's transfer brought: the whole body, or why there is none.
struct FetchResult {
    std::optional<std::string> body; ///< as it came, byte for byte
    std::optional<FetchFailure> failure; ///< set exactly when `body` is not
};

/// Fetches the airports' reports one after the other, without ever blocking the caller's thread.
/// Every handler runs on the thread that called start(). An address that cannot be fetched is
/// reported at once (from inside start(), or right after the airport before it); the end of a
/// transfer comes later, through the caller's event loop.
class MetarSource {
  public:
    /// Called when one airport's transfer has ended, before the next one starts.
    using ReportHandler = std::function<void(Airport, const FetchResult&)>;

    virtual ~MetarSource() = default;

    /// Whether a sequence is running.
    virtual bool isBusy() const = 0;

    /// The airport codes to fetch, in the order of the weather records (at most three); the
    /// Berlin codes EDDT, EDDI, EDDB unless set. Takes effect at the next start.
    virtual void setStations(std::vector<std::string> codes) = 0;

    /// Starts the sequence over the stations in their order. `onReport` runs after each transfer,
    /// `onFinished` once after the last. Returns false, and does nothing, while a sequence is
    /// running.
    virtual bool start(ReportHandler onReport, std::function<void()> onFinished) = 0;
};
