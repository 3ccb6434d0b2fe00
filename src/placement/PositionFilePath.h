// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/// Where the position file lives: "pult-coor.txt" in the program's folder, or in the user's
/// configuration folder when the program's folder cannot be written or the file there must not
/// be saved onto; in that case `why` says what is wrong with the file there (see unsafeToSave).
QString positionFilePath(QString* why = nullptr);

/// "pult-coor.txt" in the program's folder, the place positionFilePath() takes when it may.
QString positionFileBesideProgram();

/// The choice behind positionFilePath(), for given folders. When the program folder is not
/// taken, `configDir` is created if missing, and a position file found in the program folder
/// seeds the one there, so the place it holds is not lost.
QString positionFilePathIn(const QString& programDir, const QString& configDir,
                           QString* why = nullptr);

/// Whether a file can really be created in `dir` (tried, not guessed from permission bits).
bool isWritableFolder(const QString& dir);
