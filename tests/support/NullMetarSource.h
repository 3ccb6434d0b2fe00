// SPDX-License-Identifier: MIT
#pragma once

#include "MetarSource.h"

/// A weather service that is never reached: every round ends at once, each airport keeping its
/// values, for tests that are not about the weather.
class NullMetarSource final : public MetarSource {
public:
    bool isBusy() const override { return false; }
    void setStations(std::vector<std::string> codes) override { m_stations = std::move(codes); }
    bool start(ReportHandler onReport, std::function<void()> onFinished) override {
        for (std::size_t i = 0; i < m_stations.size(); ++i)
            if (onReport)
                onReport(static_cast<Airport>(i),
                         {std::nullopt, FetchFailure{FetchFailure::Kind::RefusedAddress}});
        if (onFinished)
            onFinished();
        return true;
    }

private:
    std::vector<std::string> m_stations;
};
