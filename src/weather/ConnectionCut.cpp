// SPDX-License-Identifier: MIT
#include "ConnectionCut.h"

#if defined(__linux__)
#include <QDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

int cutConnections(const QList<QHostAddress>& addresses, quint16 port) {
    if (addresses.isEmpty())
        return 0;
    int cut = 0;
    const QStringList fds =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& name : fds) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        struct stat st {};
        if (!ok || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            continue;
        QHostAddress address;
        quint16 peerPort = 0;
        if (peer.ss_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
            address.setAddress(reinterpret_cast<const sockaddr*>(in));
            peerPort = ntohs(in->sin_port);
        } else if (peer.ss_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
            address.setAddress(reinterpret_cast<const sockaddr*>(in6));
            peerPort = ntohs(in6->sin6_port);
        } else {
            continue;
        }
        if (peerPort != port)
            continue;
        for (const QHostAddress& a : addresses)
            if (a.isEqual(address, QHostAddress::TolerantConversion)) {
                cut += ::shutdown(fd, SHUT_RDWR) == 0;
                break;
            }
    }
    return cut;
}

#else

int cutConnections(const QList<QHostAddress>&, quint16) { return 0; }

#endif
