// SPDX-License-Identifier: MIT
#pragma once

#include "PositionFormat.h"

#include <optional>
#include <string>

/// Reads the start of the position file. A missing, unreadable or damaged file, or anything
/// that is not a regular file, gives nothing; at most kPositionFileReadLimit bytes are read.
SavedPosition readPositionFile(const std::string& path);

/// How a save went: whether the file was written, and why not in words for the user.
struct SaveResult {
    bool written = false;
    std::string why;
};

/// Replaces the position file with Top and Left. The new content takes the old file's place in
/// one step, so a failed write leaves the old file as it was. Nothing is written where
/// `unsafeToSave` objects.
SaveResult writePositionFile(const std::string& path, float top, float left);

/// Why the position file must not be saved at `path`, in words for the user, or nothing when
/// it may.
std::optional<std::string> unsafeToSave(const std::string& path);
