// SPDX-License-Identifier: MIT
#pragma once

#include "PositionFormat.h"

#include <QString>

#include <optional>

/// Reads the start of the position file. A missing, unreadable or damaged file, or anything
/// that is not a regular file, gives nothing; at most kPositionFileReadLimit bytes are read.
SavedPosition readPositionFile(const QString& path);

/// Why the position file must not be saved at `path`, in words for the user ("links to no plain
/// file", "belongs to another user"), or nothing when it may: a missing path, or a regular file
/// of the user's own that they may write, directly or through links, in a folder they can write.
std::optional<QString> unsafeToSave(const QString& path);

/// Replaces the position file with Top and Left. The new content takes the old file's place in
/// one step, so a failed write leaves the old file as it was. Nothing is written where
/// `unsafeToSave` objects. Returns whether it was written.
bool writePositionFile(const QString& path, float top, float left);
