// SPDX-License-Identifier: MIT
#include "PositionFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

SavedPosition readPositionFile(const QString& path) {
    // A pipe or a device standing at the path would block or never end; only a plain file is read.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.read(qint64(kPositionFileReadLimit) + 1);
    const bool truncated = content.size() > qsizetype(kPositionFileReadLimit);
    const std::string_view text(content.constData(),
                                truncated ? kPositionFileReadLimit : std::size_t(content.size()));
    return parsePositionFile(text, truncated);
}

bool writePositionFile(const QString& path, float top, float left) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = formatPositionFile(top, left);
    // The write is buffered, and commit() does not notice a flush that only got part of the
    // content out (a full disk, a size limit): it would put the broken file in place. So the
    // flush is checked here, before anything replaces the old file.
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
