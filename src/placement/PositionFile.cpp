// SPDX-License-Identifier: MIT
#include "PositionFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

SavedPosition readPositionFile(const std::string& path) {
    std::error_code ec;
    // A pipe or a device standing at the path would block or never end; only a plain file is read.
    if (!fs::is_regular_file(fs::u8path(path), ec))
        return {};
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in)
        return {};
    std::string content(kPositionFileReadLimit + 1, '\0');
    in.read(content.data(), std::streamsize(content.size()));
    content.resize(std::size_t(in.gcount()));
    const bool truncated = content.size() > kPositionFileReadLimit;
    return parsePositionFile(std::string_view(content).substr(0, kPositionFileReadLimit), truncated);
}

std::optional<std::string> unsafeToSave(const std::string& path) {
    struct stat at{};
    if (::lstat(path.c_str(), &at) != 0)
        return std::nullopt; // created anew
    const bool link = S_ISLNK(at.st_mode);
    struct stat target{};
    if (::stat(path.c_str(), &target) != 0)
        return "is a link that leads nowhere";
    if (!S_ISREG(target.st_mode))
        return link ? "links to no plain file" : "is no plain file";
    // Bits, not access(): root may write anything, and must still leave others' files alone.
    if (target.st_uid != ::geteuid())
        return "belongs to another user";
    if (!(target.st_mode & S_IWUSR))
        return "is read-only";
    return std::nullopt;
}

SaveResult writePositionFile(const std::string& path, float top, float left) {
    if (const auto unsafe = unsafeToSave(path))
        return {false, "the file there " + *unsafe};
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(fs::u8path(path), ec);
    const fs::path temp = target.parent_path() / (target.filename().string() + ".new");
    const std::string text = formatPositionFile(top, left);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return {false, std::error_code(errno, std::generic_category()).message()};
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        const int why = ok ? errno : err;
        ::unlink(temp.c_str());
        return {false, std::error_code(why, std::generic_category()).message()};
    }
    return {true, {}};
}
