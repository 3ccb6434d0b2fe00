// SPDX-License-Identifier: MIT
#pragma once

#include "Profile.h"
#include "ProfileReader.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/// A profile file larger than this is refused unread.
inline constexpr std::size_t kMaxProfileBytes = 1024 * 1024;

/// A profile read from a file, or every error as the user sees it: "FILE:LINE:COLUMN: what is
/// wrong", or "FILE: what is wrong" when the file cannot be read at all.
struct ProfileFileResult {
    std::optional<Profile> profile;
    std::vector<std::string> errors;
    std::vector<std::string> warnings; ///< "FILE:LINE:COLUMN: warning: ...", with a profile
};

/// Reads and checks the profile file at `path` (UTF-8). Only a regular file of at most
/// kMaxProfileBytes is read: a directory, a FIFO or a device is refused without waiting on it.
ProfileFileResult readProfileFile(const std::string& path, const UrlCheck& checkUrl = {});
