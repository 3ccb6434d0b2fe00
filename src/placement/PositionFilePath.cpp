// SPDX-License-Identifier: MIT
#include "PositionFilePath.h"

#include "PositionFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {
const QString kFileName = QStringLiteral("pult-coor.txt");
}

bool isWritableFolder(const QString& dir) {
    // Permission bits say little on Windows and nothing for root; a real file tells the truth.
    if (!QFileInfo(dir).isDir())
        return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral("pult-coor-XXXXXX.probe")));
    return probe.open();
}

QString positionFilePathIn(const QString& programDir, const QString& configDir, QString* why) {
    const QString programFile = QDir(programDir).filePath(kFileName);
    if (configDir.isEmpty())
        return programFile;
    // An unwritable program folder is the normal case for an installed program: nothing to say.
    // A file there that must not be replaced (a link to another program's file, a device, a
    // read-only file) is worth a word, since the user may have put it there on purpose.
    std::optional<QString> unsafe;
    if (isWritableFolder(programDir)) {
        unsafe = unsafeToSave(programFile);
        if (!unsafe)
            return programFile;
    }

    QDir().mkpath(configDir);
    const QString configFile = QDir(configDir).filePath(kFileName);
    if (unsafe && why)
        *why = *unsafe;
    if (!QFileInfo::exists(configFile)) {
        const SavedPosition old = readPositionFile(programFile);
        if (old.top && old.left)
            writePositionFile(configFile, *old.top, *old.left);
    }
    return configFile;
}

QString positionFileBesideProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(kFileName);
}

QString positionFilePath(QString* why) {
    return positionFilePathIn(QCoreApplication::applicationDirPath(),
                              QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                              why);
}
