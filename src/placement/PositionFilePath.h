// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/// Where the position file lives: "pult-coor.txt" in the program's folder, or in the user's
/// configuration folder when the program's folder cannot be written.
QString positionFilePath();

/// The choice behind positionFilePath(), for given folders. When the program folder cannot be
/// written, `configDir` is created if missing, and a position file found in the program folder
/// seeds the one there, so the place it holds is not lost.
QString positionFilePathIn(const QString& programDir, const QString& configDir);

/// Whether a file can really be created in `dir` (tried, not guessed from permission bits).
bool isWritableFolder(const QString& dir);
