// SPDX-License-Identifier: MIT
#include "LazyMetarFetch.h"
#include "NetworkModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

/// Where the module may be: beside the program (a build, or an install that keeps all in one
/// folder), else in the program's private library folder, found from the program's own place.
QStringList moduleCandidates() {
    const QDir programDir(QCoreApplication::applicationDirPath());
    return {programDir.filePath(QString::fromLatin1(kNetworkModuleFile)),
            QDir::cleanPath(programDir.filePath(QStringLiteral(PULT_NETWORK_MODULE_RELDIR "/") +
                                                QString::fromLatin1(kNetworkModuleFile)))};
}

/// Why the module at `path` must not be loaded, or nothing: code that another user could have
/// put or changed there would run as this user.
std::optional<QString> untrusted(const QString& path) {
#if defined(_WIN32)
    Q_UNUSED(path);
    return std::nullopt;
#else
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("%1 is not a plain file").arg(path);
    if ((st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & (S_IWGRP | S_IWOTH)))
        return QStringLiteral("%1 is not left alone: it belongs to another user, or others may "
                              "change it")
            .arg(path);
    return std::nullopt;
#endif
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
        if (const auto why = untrusted(path)) {
            tried << *why;
            continue;
        }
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
