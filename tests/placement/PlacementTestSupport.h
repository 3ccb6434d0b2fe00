// SPDX-License-Identifier: MIT
// Small helpers for the placement widget tests: whole-file reads and writes, and a file size limit.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "FileSizeLimit.h"

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

