// SPDX-License-Identifier: MIT
#pragma once

#include "AirportWeather.h"
#include "MetarSettings.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

/// Fetches the three airports' reports one after the other, without ever blocking the event
/// loop. A transfer that fails (refused, timed out, TLS error, a status other than 2xx, a body
/// over the cap) brings no body, and the sequence moves on to the next airport.
class MetarFetch : public QObject {
    Q_OBJECT

public:
    /// Bodies beyond this size are not reports; their transfer is abandoned as failed.
    static constexpr qint64 kMaxBodyBytes = 64 * 1024;

    /// Called when one airport's transfer has ended, before the next one starts.
    using ReportHandler = std::function<void(Airport, const std::optional<QByteArray>& body)>;

    explicit MetarFetch(MetarSettings settings, QObject* parent = nullptr);
    ~MetarFetch() override;

    /// Whether a sequence is running.
    bool isBusy() const { return m_busy; }

    /// The airport codes to fetch, in the order of the weather records (at most three); the
    /// Berlin codes EDDT, EDDI, EDDB unless set. Takes effect at the next start.
    void setStations(std::vector<std::string> codes);

    /// Starts the sequence over the stations in their order. `onReport` runs after each transfer,
    /// `onFinished` once after the last. Returns false, and does nothing, while a sequence is
    /// running.
    bool start(ReportHandler onReport, std::function<void()> onFinished);

    /// The address of an airport's report: the template with "{icao}" replaced.
    QUrl urlFor(Airport airport) const;

private:
    void fetchNext();
    void transferEnded();

    MetarSettings m_settings;
    std::vector<std::string> m_stations{kAirportCodes.begin(), kAirportCodes.end()};
    QNetworkAccessManager* m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QByteArray m_body;
    bool m_failed = false;
    bool m_busy = false;
    std::size_t m_next = 0;
    ReportHandler m_onReport;
    std::function<void()> m_onFinished;
};
