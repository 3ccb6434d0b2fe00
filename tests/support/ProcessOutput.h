// SPDX-License-Identifier: MIT
// What a started program says on standard error, read while it runs.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>

/// Reads `p`'s standard error until it holds `needle`, the program ends or `timeoutMs` pass;
/// returns all that was read.
inline QByteArray readErrorUntil(QProcess& p, const QByteArray& needle, int timeoutMs) {
    QByteArray err;
    const QDeadlineTimer deadline(timeoutMs);
    while (!err.contains(needle) && p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    return err;
}
