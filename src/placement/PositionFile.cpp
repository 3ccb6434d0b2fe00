// SPDX-License-Identifier: MIT
#include "PositionFile.h"
#include "PositionFilePath.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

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

std::optional<QString> unsafeToSave(const QString& path) {
    const QFileInfo at(path);
    const bool link = at.isSymLink();
    if (!link && !at.exists())
        return std::nullopt; // created anew
    if (!at.exists())
        return QStringLiteral("is a link that leads nowhere");
    // Saving replaces the file at the end of the links; it must be one of the user's own files.
    const QFileInfo target(at.canonicalFilePath());
    if (!target.isFile())
        return link ? QStringLiteral("links to no plain file") : QStringLiteral("is no plain file");
#ifdef Q_OS_UNIX
    // Bits, not access(): root may write anything, and must still leave others' files alone.
    if (target.ownerId() != ::geteuid())
        return QStringLiteral("belongs to another user");
    if (!target.permission(QFileDevice::WriteOwner))
        return QStringLiteral("is read-only");
#else
    if (!target.isWritable())
        return QStringLiteral("is read-only");
#endif
    if (!isWritableFolder(target.absolutePath()))
        return QStringLiteral("is in a read-only folder");
    return std::nullopt;
}

bool writePositionFile(const QString& path, float top, float left) {
    if (unsafeToSave(path))
        return false;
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
