// SPDX-License-Identifier: MIT
#include "PositionFilePath.h"

#include "PositionFile.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Picks the path of the position file: beside the program when configDir is empty, or when that
// folder is writable and unsafeToSave has no objection; otherwise in configDir. There a missing
// file is seeded from the one beside the program, through readPositionFile and writePositionFile.
bool isWritableFolder(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK) == 0;
}

} // namespace

PositionFileChoice choosePositionFile(const std::string& programDir, const std::string& configDir) {
    PositionFileChoice c;
    c.besidePath = (fs::u8path(programDir) / "pult-coor.txt").string();
    c.path = c.besidePath;
    if (configDir.empty())
        return c;
    if (isWritableFolder(fs::u8path(programDir))) {
        const auto unsafe = unsafeToSave(c.besidePath);
        if (!unsafe)
            return c;
        c.whyNotBeside = *unsafe;
    }
    std::error_code ec;
    fs::create_directories(fs::u8path(configDir), ec);
    c.path = (fs::u8path(configDir) / "pult-coor.txt").string();
    // A file already there is kept, so seeding does not overwrite a place saved earlier.
    if (!fs::exists(fs::u8path(c.path), ec)) {
        const SavedPosition old = readPositionFile(c.besidePath);
        if (old.top && old.left)
            writePositionFile(c.path, *old.top, *old.left);
    }
    return c;
}
