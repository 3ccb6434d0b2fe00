// SPDX-License-Identifier: MIT
#pragma once

#include <QHostAddress>
#include <QList>

/// One TCP connection of this process, by its descriptor and both of its ends.
struct TcpConnection {
    int fd = -1;
    QHostAddress local;
    quint16 localPort = 0;
    QHostAddress peer;
    quint16 peerPort = 0;
};

/// This process's TCP connections to `port` on one of `addresses` (none where the system does
/// not let a process list its sockets).
QList<TcpConnection> connectionsTo(const QList<QHostAddress>& addresses, quint16 port);

/// Shuts down, in both directions, those of `connections` that are still open under the same
/// descriptor with the same ends. Qt's HTTP thread reads a connection for as long as data keeps
/// arriving faster than it parses (a service that sends header lines without end), and only then
/// sees the abort it was asked for; a connection shut down under it ends at its next read. The
/// descriptor itself stays open for its owner to close. Returns how many were cut.
int cutIfStillOpen(const QList<TcpConnection>& connections);
