// SPDX-License-Identifier: MIT
#pragma once

#include <string>

/// Where the position file lives, and why not beside the program when it does not.
struct PositionFileChoice {
    std::string path;
    std::string besidePath;   ///< "pult-coor.txt" in the program's folder
    std::string whyNotBeside; ///< empty when `path` is `besidePath` or the folder is simply not writable
};

/// "pult-coor.txt" in the program's folder, or in the user's configuration folder when the
/// program's folder cannot be written or the file there must not be saved onto. When the
/// program folder is not taken, `configDir` is created if missing, and a position file found in
/// the program folder seeds the one there, so the place it holds is not lost.
PositionFileChoice choosePositionFile(const std::string& programDir, const std::string& configDir);
