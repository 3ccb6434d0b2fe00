// SPDX-License-Identifier: MIT
#pragma once

#include "MetarSettings.h"
#include "MetarSource.h"

#include <QString>

#include <memory>

/// The file name of the network module, beside the program or in its private library folder.
#if defined(_WIN32)
inline constexpr const char* kNetworkModuleFile = "pult-network.dll";
#else
inline constexpr const char* kNetworkModuleFile = "pult-network.so";
#endif

/// The fetch sequence, with the network module loaded at the first start. Where the module
/// cannot be loaded, every airport of every round fails with FetchFailure::Kind::NoNetwork and
/// the reason is kept, so that the panel goes on without weather instead of failing to start.
class LazyMetarFetch : public MetarSource {
  public:
    explicit LazyMetarFetch(MetarSettings settings);
    ~LazyMetarFetch() override;

    bool isBusy() const override;
    void setStations(std::vector<std::string> codes) override;
    bool start(ReportHandler onReport, std::function<void()> onFinished) override;

    /// Why the module could not be loaded; empty until a start has tried, and after success.
    const QString& loadError() const { return m_loadError; }

  private:
    bool load();

    MetarSettings m_settings;
    std::vector<std::string> m_stations{kAirportCodes.begin(), kAirportCodes.end()};
    std::unique_ptr<MetarSource> m_fetch;
    QString m_loadError;
};
