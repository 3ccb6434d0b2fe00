// SPDX-License-Identifier: MIT
#include "ConnectionCut.h"

#if defined(__linux__)
#include <QDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

// Finds this process's connections to given peers by walking its open descriptors, and later shuts
// down the ones that still match. Both passes read a descriptor's two ends from the kernel through
// the same helper, so a recorded connection can be compared with what its descriptor holds now. No
// state is kept here: the caller carries the list from one call to the other. Outside Linux the
// list is empty and the count 0.
bool endOf(const sockaddr_storage& s, QHostAddress* address, quint16* port) {
    if (s.ss_family == AF_INET) {
        address->setAddress(reinterpret_cast<const sockaddr*>(&s));
        *port = ntohs(reinterpret_cast<const sockaddr_in*>(&s)->sin_port);
        return true;
    }
    if (s.ss_family == AF_INET6) {
        address->setAddress(reinterpret_cast<const sockaddr*>(&s));
        *port = ntohs(reinterpret_cast<const sockaddr_in6*>(&s)->sin6_port);
        return true;
    }
    return false;
}

/// The connection behind a descriptor, if it is a TCP connection.
bool connectionOf(int fd, TcpConnection* c) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
        return false;
    sockaddr_storage local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    // A listening or unconnected socket has no peer, so getpeername fails and it is passed over.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        return false;
    c->fd = fd;
    return endOf(local, &c->local, &c->localPort) && endOf(peer, &c->peer, &c->peerPort);
}

// Tolerant conversion makes an IPv4 address equal to its IPv6-mapped form (::ffff:a.b.c.d), which
// is how a dual-stack socket reports an IPv4 peer.
bool sameAddress(const QHostAddress& a, const QHostAddress& b) {
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

} // namespace

QList<TcpConnection> connectionsTo(const QList<QHostAddress>& addresses, quint16 port) {
    QList<TcpConnection> found;
    if (addresses.isEmpty())
        return found;
    // Socket entries are links to no real path, such as "socket:[123]"; QDir lists such broken
    // links only with the System filter.
    const QStringList fds =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& name : fds) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        TcpConnection c;
        if (!ok || !connectionOf(fd, &c) || c.peerPort != port)
            continue;
        for (const QHostAddress& a : addresses)
            if (sameAddress(a, c.peer)) {
                found.append(c);
                // One match is enough: an address given twice must not list the connection twice.
                break;
            }
    }
    return found;
}

int cutIfStillOpen(const QList<TcpConnection>& connections) {
    int cut = 0;
    for (const TcpConnection& was : connections) {
        TcpConnection now;
        // The descriptor may have been closed and taken by another connection since.
        if (!connectionOf(was.fd, &now) || now.localPort != was.localPort ||
            now.peerPort != was.peerPort || !sameAddress(now.local, was.local) ||
            !sameAddress(now.peer, was.peer))
            continue;
        // Adds 1 when shutdown returns 0; a failed call adds nothing.
        cut += ::shutdown(was.fd, SHUT_RDWR) == 0;
    }
    return cut;
}

#else

QList<TcpConnection> connectionsTo(const QList<QHostAddress>&, quint16) { return {}; }
int cutIfStillOpen(const QList<TcpConnection>&) { return 0; }

#endif
