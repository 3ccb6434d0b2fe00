// SPDX-License-Identifier: MIT
#pragma once

#include "PositionFormat.h"

#include <QString>

/// Reads the start of the position file. A missing, unreadable or damaged file, or anything
/// that is not a regular file, gives nothing; at most kPositionFileReadLimit bytes are read.
SavedPosition readPositionFile(const QString& path);

/// Replaces the position file with Top and Left. The new content takes the old file's place in
/// one step, so a failed write leaves the old file as it was. Returns whether it was written.
bool writePositionFile(const QString& path, float top, float left);
