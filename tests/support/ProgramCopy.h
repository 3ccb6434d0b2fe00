// SPDX-License-Identifier: MIT
// A copy of the panel in a folder of its own: the program is one file and needs nothing beside it.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

/// Copies `program` into `dir`; returns the copy, or an empty string when the copy failed.
inline QString copyProgram(const QString& program, const QString& dir) {
    const QString copy = QDir(dir).filePath(QFileInfo(program).fileName());
    if (!QFile::copy(program, copy))
        return {};
    return copy;
}
