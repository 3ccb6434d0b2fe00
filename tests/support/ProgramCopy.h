// SPDX-License-Identifier: MIT
// A copy of the panel in a folder of its own, with the network module it loads beside it.
#pragma once

#include "LazyMetarFetch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

/// Copies `program` and the network module beside it into `dir`; returns the copy of the
/// program, or an empty string when a copy failed.
inline QString copyProgram(const QString& program, const QString& dir) {
    const QString module = QString::fromLatin1(kNetworkModuleFile);
    const QString copy = QDir(dir).filePath(QFileInfo(program).fileName());
    if (!QFile::copy(program, copy) ||
        !QFile::copy(QFileInfo(program).dir().filePath(module), QDir(dir).filePath(module)))
        return {};
    return copy;
}
