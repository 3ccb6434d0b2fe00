// SPDX-License-Identifier: MIT
#pragma once

#include "ConnectionCut.h"
#include "MetarSettings.h"
#include "MetarSource.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

/// Fetches the three airports' reports one after the other, without ever blocking the event
/// loop. A transfer that fails (refused, timed out, TLS error, a status other than 2xx, a body
/// over the cap or cut short) brings no body but the reason, and the sequence moves on to the
/// next airport.
class MetarFetch : public QObject, public MetarSource {
    Q_OBJECT

public:
    /// Bodies beyond this size are not reports; their transfer is abandoned as failed.
    static constexpr qint64 kMaxBodyBytes = 64 * 1024;

    explicit MetarFetch(MetarSettings settings, QObject* parent = nullptr);
    ~MetarFetch() override;

    bool isBusy() const override { return m_busy; }
    void setStations(std::vector<std::string> codes) override;
    bool start(ReportHandler onReport, std::function<void()> onFinished) override;

    /// The address of an airport's report: the template with "{icao}" replaced.
    QUrl urlFor(Airport airport) const;

private:
    void fetchNext();
    void abandon(FetchFailure why);
    void retire(QNetworkAccessManager* manager);
    /// Notes where a transfer's connection goes, to cut it should the transfer be abandoned.
    void notePeer(const QUrl& url);
    void transferEnded();
    FetchResult resultOf(QNetworkReply* reply);
    int timeoutSeconds() const;

    MetarSettings m_settings;
    std::vector<std::string> m_stations{kAirportCodes.begin(), kAirportCodes.end()};
    QNetworkAccessManager* m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QThread m_reaper; ///< where abandoned managers are deleted
    QList<QHostAddress> m_peer; ///< the service's addresses, for the running transfer
    quint16 m_peerPort = 0;
    int m_peerLookup = -1;
    QList<TcpConnection> m_toCut; ///< of abandoned transfers, unless Qt closes them first
    /// How long Qt has to close an abandoned transfer's connection itself.
    static constexpr int kCutGraceMs = 500;
    QByteArray m_body;
    std::optional<FetchFailure> m_abandoned; ///< why this side gave the transfer up
    bool m_busy = false;
    std::size_t m_next = 0;
    ReportHandler m_onReport;
    std::function<void()> m_onFinished;
};
