// SPDX-License-Identifier: MIT
#pragma once

#include <QHostAddress>
#include <QList>

/// Shuts down, in both directions, this process's TCP connections to `port` on one of
/// `addresses`. Qt's HTTP thread reads a connection for as long as data keeps arriving faster
/// than it parses (a service that sends header lines without end), and only then sees the
/// abort it was asked for; a connection shut down under it ends at its next read. The socket
/// itself stays open for its owner to close. Returns how many connections were cut (0 where the
/// system does not let a process list its sockets).
int cutConnections(const QList<QHostAddress>& addresses, quint16 port);
