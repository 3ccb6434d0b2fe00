// SPDX-License-Identifier: MIT
#pragma once

// The position file on disk: reading it, and replacing it in one step. Where it lives and
// whether a place may be saved onto is decided in PositionFilePolicy.h.

#include "PositionFormat.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// Reads the start of the position file. A missing, unreadable or damaged file, or anything
/// that is not a regular file, gives nothing; at most kPositionFileReadLimit bytes are read.
SavedPosition readPositionFile(const std::string& path);

/// As readPositionFile, but only where a plain file stands at `path` itself: a link is not
/// followed, and nothing else (a pipe, a device) is opened at all.
SavedPosition readPlainPositionFile(const std::string& path);

/// Removes the new files that saves of the file at `path` left beside it when they were cut off
/// (the program killed in the middle), those of the user's own that no save under way holds.
/// Where the file system allows, a save leaves none to begin with.
void removeLeftoverSaves(const std::string& path);

/// How a save went: whether the file was written, and if not, why, in words for the user that
/// complete "the panel's place was not saved: ..." ("the disk is full", "the folder cannot be
/// written", "the file belongs to another user").
struct SaveResult {
    bool written = false;
    std::string why;
};

/// Why the file at a path must not be replaced, in the words of SaveResult::why, or nothing
/// when it may.
using ReplaceCheck = std::function<std::optional<std::string>(const std::string& path)>;

/// Puts `content` in the place of the file at `path` in one step: a new file in the same folder,
/// forced to the disk, then renamed over the old one, so the old file stays whole until the new
/// one is complete, whatever fails. Where `path` is a link, the file at its end is replaced and
/// the link stays; on Windows, where the policy follows no link, the link itself is replaced.
/// `mayReplace` is asked before anything is created and again just before the rename, so that a
/// change in between is noticed; a rename replaces an entry and never writes into whatever an
/// entry leads to.
SaveResult replaceFile(const std::string& path, std::string_view content,
                       const ReplaceCheck& mayReplace);
