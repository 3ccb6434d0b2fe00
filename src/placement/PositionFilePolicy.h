// SPDX-License-Identifier: MIT
#pragma once

// Where the position file lives and whether a place may be saved onto what stands there. The
// file operations themselves are in PositionFile.h.

#include "PositionFile.h"

#include <optional>
#include <string>

/// The position file's name, in whichever folder it is kept.
inline constexpr char kPositionFileName[] = "pult-coor.txt";

/// Where the position file lives, and why not beside the program when it does not.
struct PositionFileChoice {
    std::string path;       ///< where the place is read from and saved to
    std::string besidePath; ///< "pult-coor.txt" in the program's folder
    /// Why `besidePath` is not used, in words that follow its name ("is in a folder that every
    /// user can write", "is another user's link"); empty when it is used, and when the program
    /// folder simply cannot be written, the normal case for an installed program.
    std::string whyNotBeside;
};

/// "pult-coor.txt" in the program's folder when no other user can change that folder and
/// `unsafeToSave` has nothing against the file there; otherwise in `configDir`, which is then
/// created if missing (for the user alone), and seeded with a place found beside the program
/// so that it is not lost. An empty `configDir` leaves the file beside the program.
/// `installed` says that an installer put the program in its folder: that folder is the
/// program's, not the user's data, even where the user could write it, and the file is kept in
/// `configDir` without a word. On Windows, whether others can write the program's folder counts
/// for nothing, and the file there is taken unless it is a link, read-only or no plain file.
PositionFileChoice choosePositionFile(const std::string& programDir, const std::string& configDir,
                                      bool installed = false);

/// Why the position file must not be saved at `path`, in words that follow the file's name
/// ("belongs to another user", "links to no plain file"), or nothing when it may: a missing
/// path, or a regular file of the user's own that they have not made read-only. Whether the disk
/// takes the file is found out by saving.
/// A link is followed only when it is the user's own, in a folder no other user can change, and
/// leads to such a file in such a folder; else another user could turn it to a file of theirs.
/// On Windows a link or junction is never followed ("is a link", "is a junction").
std::optional<std::string> unsafeToSave(const std::string& path);

/// Saves Top and Left at `path` with replaceFile, checked by `unsafeToSave` before and at the
/// moment of replacing. A failed save leaves the old file as it was and says why.
SaveResult writePositionFile(const std::string& path, float top, float left);
