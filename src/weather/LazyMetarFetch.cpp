// SPDX-License-Identifier: MIT
#include "LazyMetarFetch.h"
#include "NetworkModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

/// Where the module may be: beside the program (a build, or an install that keeps all in one
/// folder), else in the program's private library folder, found from the program's own place.
QStringList moduleCandidates() {
    const QDir programDir(QCoreApplication::applicationDirPath());
    return {programDir.filePath(QString::fromLatin1(kNetworkModuleFile)),
            QDir::cleanPath(programDir.filePath(QStringLiteral(PULT_NETWORK_MODULE_RELDIR "/") +
                                                QString::fromLatin1(kNetworkModuleFile)))};
}

} // namespace

LazyMetarFetch::LazyMetarFetch(MetarSettings settings) : m_settings(std::move(settings)) {}

LazyMetarFetch::~LazyMetarFetch() = default; // the module itself stays loaded until the end

bool LazyMetarFetch::isBusy() const {
    return m_fetch && m_fetch->isBusy();
}

void LazyMetarFetch::setStations(std::vector<std::string> codes) {
    codes.resize(std::min(codes.size(), kAirportCodes.size()));
    m_stations = codes;
    if (m_fetch)
        m_fetch->setStations(std::move(codes));
}

bool LazyMetarFetch::load() {
    if (m_fetch)
        return true;
    if (!m_loadError.isEmpty())
        return false; // tried once: the same files would fail the same way
    QStringList tried;
    for (const QString& path : moduleCandidates()) {
        if (!QFileInfo(path).isFile())
            continue;
        QLibrary module(path); // never unloaded: what it made lives until the program ends
        if (!module.load()) {
            tried << module.errorString();
            continue;
        }
        const auto build =
            reinterpret_cast<NetworkModuleBuildFn>(module.resolve(kNetworkModuleBuildSymbol));
        const auto create =
            reinterpret_cast<CreateMetarFetchFn>(module.resolve(kCreateMetarFetchSymbol));
        if (!build || !create || std::strcmp(build(), kNetworkModuleBuild) != 0) {
            tried << QDir::toNativeSeparators(path) + QStringLiteral(" is of another build");
            continue;
        }
        m_fetch.reset(create(&m_settings));
        m_fetch->setStations(m_stations);
        return true;
    }
    m_loadError = tried.isEmpty() ? QStringLiteral("%1 is neither beside the program nor at %2")
                                        .arg(QString::fromLatin1(kNetworkModuleFile),
                                             QDir::toNativeSeparators(moduleCandidates().back()))
                                  : tried.join(QStringLiteral("; "));
    std::fprintf(stderr, "pult: no weather: %s\n", qUtf8Printable(m_loadError));
    return false;
}

bool LazyMetarFetch::start(ReportHandler onReport, std::function<void()> onFinished) {
    if (load())
        return m_fetch->start(std::move(onReport), std::move(onFinished));
    for (std::size_t i = 0; i < m_stations.size(); ++i)
        if (onReport)
            onReport(static_cast<Airport>(i),
                     {std::nullopt, FetchFailure{FetchFailure::Kind::NoNetwork}});
    if (onFinished)
        onFinished();
    return true;
}
