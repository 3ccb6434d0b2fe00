// SPDX-License-Identifier: MIT
#include "MetarFetch.h"
#include "ConnectionCut.h"
#include "MetarSettings.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

MetarFetch::MetarFetch(MetarSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)) {
    m_deadline.setSingleShot(true);
    // A coarse timer may fire a twentieth early; the bound is the one the user set.
    m_deadline.setTimerType(Qt::PreciseTimer);
    // The whole transfer is bounded, not just its quiet spells: a service that drips a byte at a
    // time, or sends headers without end, must not hold the sequence up either.
    connect(&m_deadline, &QTimer::timeout, this,
            [this] { abandon({FetchFailure::Kind::TimedOut, timeoutSeconds()}); });
}

MetarFetch::~MetarFetch() {
    if (m_reply) {
        // Nobody is left to hear how the transfer ended.
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
    // No transfer follows: what Qt still reads of abandoned ones is cut at once, so that
    // deleting their managers does not wait for them.
    cutIfStillOpen(m_toCut);
    m_reaper.quit();
    m_reaper.wait();
}

int MetarFetch::timeoutSeconds() const {
    // Checked at start-up already; bounded here too so that the milliseconds never overflow.
    return std::clamp(m_settings.timeoutSeconds, kMinMetarTimeout, kMaxMetarTimeout);
}

void MetarFetch::setStations(std::vector<std::string> codes) {
    codes.resize(std::min(codes.size(), kAirportCodes.size()));
    m_stations = std::move(codes);
}

QUrl MetarFetch::urlFor(Airport airport) const {
    const auto index = static_cast<std::size_t>(airport);
    if (index >= m_stations.size())
        return {};
    QString url = m_settings.urlTemplate;
    url.replace(QStringLiteral("{icao}"), QString::fromStdString(m_stations[index]));
    return QUrl(url, QUrl::StrictMode);
}

bool MetarFetch::start(ReportHandler onReport, std::function<void()> onFinished) {
    if (m_busy)
        return false;
    m_busy = true;
    m_next = 0;
    m_onReport = std::move(onReport);
    m_onFinished = std::move(onFinished);
    fetchNext();
    return true;
}

void MetarFetch::fetchNext() {
    while (m_next < m_stations.size()) {
        if (isFetchableUrl(urlFor(static_cast<Airport>(m_next))))
            break;
        // Nothing to fetch from this address: the airport keeps its values.
        const auto airport = static_cast<Airport>(m_next++);
        if (m_onReport)
            m_onReport(airport, {std::nullopt, FetchFailure{FetchFailure::Kind::RefusedAddress}});
    }
    if (m_next >= m_stations.size()) {
        m_busy = false;
        auto finished = std::move(m_onFinished);
        m_onReport = {};
        m_onFinished = {};
        if (finished)
            finished();
        return;
    }

    QNetworkRequest request(urlFor(static_cast<Airport>(m_next)));
    request.setRawHeader("Accept", "text/plain, */*;q=0.5");
    // A plain body: a compressed one cut short in transit decodes to half a report without any
    // error, while a plain one is measured against its length. Reports are a few hundred bytes.
    request.setRawHeader("Accept-Encoding", "identity");
    // Public weather services ask their clients to say who they are.
    if (const QString name = QCoreApplication::applicationName(); !name.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader,
                          QString(name + u'/' + QCoreApplication::applicationVersion()));
    m_body.clear();
    m_abandoned.reset();
    if (!m_manager) {
        // Made at the first fetch, not at start-up: the panel shows sooner. Behind a proxy the
        // weather comes through it, as it does for the user's browser.
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        m_manager = new QNetworkAccessManager(this);
        // Never from HTTPS down to HTTP, whatever the service answers.
        m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    notePeer(request.url());
    m_reply = m_manager->get(request);
    // What Qt holds for us is bounded too; beyond it Qt stops reading from the connection.
    m_reply->setReadBufferSize(kMaxBodyBytes + 1);
    m_deadline.start(timeoutSeconds() * 1000);

    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxBodyBytes)
            abandon({FetchFailure::Kind::TooLarge});
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (m_abandoned)
            return;
        m_body += reply->read(kMaxBodyBytes + 1 - m_body.size());
        if (m_body.size() > kMaxBodyBytes)
            abandon({FetchFailure::Kind::TooLarge});
    });
    connect(reply, &QNetworkReply::finished, this, &MetarFetch::transferEnded);
}

void MetarFetch::notePeer(const QUrl& url) {
    m_peerPort = quint16(url.port(url.scheme().toLower() == u"https" ? 443 : 80));
    m_peer.clear();
    m_peerLookup = -1; // a lookup still under way was for an earlier transfer
    if (const QHostAddress literal(url.host()); !literal.isNull()) {
        m_peer = {literal};
        return;
    }
    m_peerLookup = QHostInfo::lookupHost(url.host(), this, [this](const QHostInfo& info) {
        if (info.lookupId() == m_peerLookup)
            m_peer = info.addresses();
    });
}

void MetarFetch::abandon(FetchFailure why) {
    if (m_abandoned || !m_reply)
        return;
    m_abandoned = why;
    // An aborted transfer may keep its connection busy inside the manager (a server that goes
    // on sending): the next airport's request must not queue behind it, so it gets a fresh
    // manager. The old one is deleted on a thread of its own, since deleting a manager waits
    // until its network thread is idle again, up to seconds; the panel must not wait with it.
    QNetworkAccessManager* old = m_manager;
    m_manager = nullptr;
    // Taken before the next transfer opens a connection of its own to the same service. Cut
    // only if Qt has not closed them itself after a moment: a connection cut before Qt has seen
    // the abort, with no answer on it yet, would have its request sent again.
    const QList<TcpConnection> abandoned = connectionsTo(m_peer, m_peerPort);
    m_reply->abort(); // ends in transferEnded, which starts the next airport's transfer
    if (old)
        retire(old);
    if (!abandoned.isEmpty()) {
        m_toCut += abandoned;
        QTimer::singleShot(kCutGraceMs, this, [this] {
            cutIfStillOpen(m_toCut);
            m_toCut.clear();
        });
    }
}

void MetarFetch::retire(QNetworkAccessManager* manager) {
    if (!m_reaper.isRunning())
        m_reaper.start();
    manager->setParent(nullptr);
    manager->moveToThread(&m_reaper);
    QMetaObject::invokeMethod(manager, [manager] { delete manager; }, Qt::QueuedConnection);
}

FetchResult MetarFetch::resultOf(QNetworkReply* reply) {
    using K = FetchFailure::Kind;
    if (m_abandoned)
        return {std::nullopt, m_abandoned};
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.toInt();
    if (statusValue.isValid() && (status < 200 || status >= 300))
        return {std::nullopt, FetchFailure{K::HttpStatus, status}};
    if (reply->error() != QNetworkReply::NoError)
        // After a good status line, an error can only be the body breaking off.
        return {std::nullopt, FetchFailure{statusValue.isValid() ? K::CutShort : K::NetworkError}};

    m_body += reply->read(kMaxBodyBytes + 1 - m_body.size());
    if (m_body.size() > kMaxBodyBytes)
        return {std::nullopt, FetchFailure{K::TooLarge}};
    // A body shorter than announced is half a report, never a good one.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != m_body.size())
        return {std::nullopt, FetchFailure{K::CutShort}};
    return {m_body, std::nullopt};
}

void MetarFetch::transferEnded() {
    QNetworkReply* reply = m_reply;
    m_deadline.stop();
    if (!reply)
        return;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    const FetchResult result = resultOf(reply);
    const auto airport = static_cast<Airport>(m_next++);
    if (m_onReport)
        m_onReport(airport, result);
    m_body.clear();
    fetchNext();
}
