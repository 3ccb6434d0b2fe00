// SPDX-License-Identifier: MIT
#include "MetarFetch.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

MetarFetch::MetarFetch(MetarSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)) {
    m_deadline.setSingleShot(true);
    // A coarse timer may fire a twentieth early; the bound is the one the user set.
    m_deadline.setTimerType(Qt::PreciseTimer);
    // The whole transfer is bounded, not just its quiet spells: a service that drips a byte at a
    // time must not hold the sequence up either.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_failed = true;
        if (m_reply)
            m_reply->abort();
    });
}

MetarFetch::~MetarFetch() {
    if (m_reply) {
        // Nobody is left to hear how the transfer ended.
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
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
        const QUrl url = urlFor(static_cast<Airport>(m_next));
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == u"http" || scheme == u"https"))
            break;
        // Nothing to fetch from this address: the airport keeps its values.
        const auto airport = static_cast<Airport>(m_next++);
        if (m_onReport)
            m_onReport(airport, std::nullopt);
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
    // Public weather services ask their clients to say who they are.
    if (const QString name = QCoreApplication::applicationName(); !name.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader,
                          QString(name + u'/' + QCoreApplication::applicationVersion()));
    m_body.clear();
    m_failed = false;
    if (!m_manager) {
        // Made at the first fetch, not at start-up: the panel shows sooner.
        m_manager = new QNetworkAccessManager(this);
        // Never from HTTPS down to HTTP, whatever the service answers.
        m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    m_reply = m_manager->get(request);
    m_deadline.start(std::max(1, m_settings.timeoutSeconds) * 1000);

    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxBodyBytes) {
            m_failed = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (m_failed)
            return;
        m_body += reply->read(kMaxBodyBytes + 1 - m_body.size());
        if (m_body.size() > kMaxBodyBytes) {
            m_failed = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, &MetarFetch::transferEnded);
}

void MetarFetch::transferEnded() {
    QNetworkReply* reply = m_reply;
    m_deadline.stop();
    if (!reply)
        return;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    if (!m_failed && reply->error() == QNetworkReply::NoError) {
        m_body += reply->read(kMaxBodyBytes + 1 - m_body.size());
        m_failed = m_body.size() > kMaxBodyBytes;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = !m_failed && reply->error() == QNetworkReply::NoError && status >= 200 &&
                    status < 300;

    const auto airport = static_cast<Airport>(m_next++);
    if (m_onReport)
        m_onReport(airport, ok ? std::optional<QByteArray>(m_body) : std::nullopt);
    m_body.clear();
    fetchNext();
}
