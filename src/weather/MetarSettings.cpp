// SPDX-License-Identifier: MIT
#include "MetarSettings.h"

#include <QUrl>

bool isFetchableUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

std::optional<QString> metarSettingsProblem(const QString& urlTemplate, int timeoutSeconds) {
    if (urlTemplate.trimmed().isEmpty())
        return QStringLiteral("the METAR address is empty");
    if (!urlTemplate.contains(QLatin1String("{icao}")))
        return QStringLiteral("the METAR address \"%1\" has no {icao} to put the airport code in")
            .arg(urlTemplate);
    QString sample = urlTemplate;
    sample.replace(QLatin1String("{icao}"), QLatin1String("EDDB"));
    const QUrl url(sample, QUrl::StrictMode);
    if (!isFetchableUrl(url)) {
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && !scheme.isEmpty() && scheme != u"http" && scheme != u"https")
            return QStringLiteral("the METAR address \"%1\" is not an http or https address")
                .arg(urlTemplate);
        return QStringLiteral("the METAR address \"%1\" is not a well-formed http or https "
                              "address")
            .arg(urlTemplate);
    }
    if (timeoutSeconds < kMinMetarTimeout || timeoutSeconds > kMaxMetarTimeout)
        return QStringLiteral("the METAR timeout must be a whole number of seconds from %1 to %2")
            .arg(kMinMetarTimeout)
            .arg(kMaxMetarTimeout);
    return std::nullopt;
}
