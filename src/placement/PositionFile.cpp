// SPDX-License-Identifier: MIT
#include "PositionFile.h"

#include "FileFacts.h"

#include <algorithm>
#include <random>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <fstream>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

#ifdef _WIN32
// Reads a position file's bytes for parsePositionFile, and replaces a file by writing a new one
// beside it and renaming that over the target. The Windows and POSIX branches keep the same order:
// check, resolve links, create, write, flush, close, check again, rename. If a step after creation
// fails, the new file is deleted and the system's error code is put into words by wordsForError.
// That code is saved before the next system call, which may overwrite it.
std::string wordsForError(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "the disk is full";
    case ERROR_WRITE_PROTECT:
        return "the disk is read-only";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "the folder cannot be written";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
        return "the folder does not exist";
    default:
        return "the file could not be written (Windows error " + std::to_string(error) + ")";
    }
}
#else
std::string wordsForError(int error) {
    switch (error) {
    case ENOSPC:
        return "the disk is full";
    case EDQUOT:
        return "the disk quota is used up";
    case EFBIG:
        return "the file would pass the size limit for files";
    case EROFS:
        return "the disk is read-only";
    case EACCES:
    case EPERM:
        return "the folder cannot be written";
    case ENOENT:
    case ENOTDIR:
        return "the folder does not exist";
    case EIO:
        return "the disk reported an error";
    default:
        return std::string("the file could not be written (") + std::strerror(error) + ")";
    }
}

// A write may take fewer bytes than asked, so the loop drops what was taken and goes on: of 100
// bytes, a write of 60 leaves 40 for the next round. On false, errno holds the reason, which
// replaceFile reads right after.
bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno, so one is set here; otherwise the caller would
        // report a stale code.
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false; // a full disk shows as a short write first, then as ENOSPC
        content.remove_prefix(std::size_t(n));
    }
    return true;
}
#endif

/// A name for the new file beside `target`, not in use yet with luck; the creation checks.
/// `isLeftoverName` knows these names.
std::string tempNameFor(const std::string& target, std::random_device& random) {
    return target + "." + std::to_string(random()) + ".new";
}

/// Whether `name` is one that tempNameFor gives beside a file named `fileName`.
bool isLeftoverName(const std::string& name, const std::string& fileName) {
    const std::string_view suffix = ".new";
    if (name.size() <= fileName.size() + 1 + suffix.size() || !name.starts_with(fileName) ||
        name[fileName.size()] != '.' || !name.ends_with(suffix))
        return false;
    const std::string_view digits = std::string_view(name).substr(
        fileName.size() + 1, name.size() - fileName.size() - 1 - suffix.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

SavedPosition readPosition(const std::string& path, bool followLink);

#ifndef _WIN32
/// A new file for `target`'s content in its folder, open for writing and locked, so that
/// `removeLeftoverSaves` leaves it alone. Where the file system can, it has no name until
/// `nameNewFile`, so that a save cut off before then leaves nothing; `temp` stays empty then.
int createNewFile(const std::string& target, std::string& temp, std::random_device& random) {
    // The unnamed file is named through /proc, which a chroot may lack.
    int fd = ::access("/proc/self/fd", X_OK) == 0
                 ? ::open(folderOf(target).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666)
                 : -1;
    if (fd < 0) {
        // A file system without unnamed files: a named one, which a save cut off leaves behind
        // until the next start removes it.
        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
            temp = tempNameFor(target, random);
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd >= 0)
        ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

/// Gives the unnamed file `fd` a name beside `target`, in `temp`, for the rename; true when it
/// has one (also when it was made with a name).
bool nameNewFile(int fd, const std::string& target, std::string& temp, std::random_device& random) {
    if (!temp.empty())
        return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 8; ++attempt) {
        temp = tempNameFor(target, random);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    temp.clear();
    return false;
}
#endif

} // namespace

SavedPosition readPositionFile(const std::string& path) {
    return readPosition(path, true);
}

SavedPosition readPlainPositionFile(const std::string& path) {
    return readPosition(path, false);
}

namespace {

SavedPosition readPosition(const std::string& path, bool followLink) {
#ifdef _WIN32
    std::error_code ec;
    const std::filesystem::path at = nativePath(path);
    if (!followLink && lookAt(path).kind != EntryKind::file)
        return {};
    if (!std::filesystem::is_regular_file(at, ec))
        return {};
    std::ifstream in(at, std::ios::binary);
    if (!in)
        return {};
    std::string content(kPositionFileReadLimit + 1, '\0');
    in.read(content.data(), std::streamsize(content.size()));
    content.resize(std::size_t(in.gcount()));
#else
    // Opened without waiting, then looked at: a pipe or a device at the path would block or never
    // end, and only a plain file is read. What is looked at is what was opened. Where no link
    // may be followed, the entry is looked at first, so that nothing else is opened at all (a
    // device may act on being opened), and then the entry opened must be the one looked at.
    struct stat entry {};
    if (!followLink && (::lstat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)))
        return {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                            (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return {};
    struct stat st {};
    std::string content;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        (followLink || (st.st_dev == entry.st_dev && st.st_ino == entry.st_ino))) {
        content.resize(kPositionFileReadLimit + 1);
        std::size_t got = 0;
        while (got < content.size()) {
            const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        content.resize(got);
    }
    ::close(fd);
#endif
    const bool truncated = content.size() > kPositionFileReadLimit;
    return parsePositionFile(std::string_view(content).substr(0, kPositionFileReadLimit),
                             truncated);
}

} // namespace

SaveResult replaceFile(const std::string& path, std::string_view content,
                       const ReplaceCheck& mayReplace) {
    if (auto refused = mayReplace(path))
        return {false, *refused};
    std::string target = path;
#ifndef _WIN32
    if (lookAt(path).kind != EntryKind::none) {
        const std::optional<std::string> end = resolvedPath(path);
        if (!end)
            return {false, "the file is a link that leads nowhere"};
        target = *end;
    }
#endif
    std::random_device random;
    std::string temp;
#ifdef _WIN32
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 8 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = tempNameFor(target, random);
        file = ::CreateFileW(nativePath(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        return {false, wordsForError(::GetLastError())};
    DWORD written = 0;
    bool ok = ::WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr) &&
              written == content.size() && ::FlushFileBuffers(file);
    DWORD error = ok ? 0 : ::GetLastError();
    ok = ::CloseHandle(file) && ok;
    std::optional<std::string> refused = ok ? mayReplace(path) : std::nullopt;
    // MOVEFILE_WRITE_THROUGH: back only once the new name is on the disk.
    if (ok && !refused &&
        !::MoveFileExW(nativePath(temp).c_str(), nativePath(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        error = ::GetLastError();
    }
    if (!ok || refused) {
        ::DeleteFileW(nativePath(temp).c_str());
        return {false, refused ? *refused : wordsForError(error)};
    }
    return {true, {}};
#else
    // The new file keeps the old one's permissions; a first one gets what the umask gives.
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    const int fd = createNewFile(target, temp, random);
    if (fd < 0)
        return {false, wordsForError(errno)};
    bool ok = (!replacing || ::fchmod(fd, old.st_mode & 0777) == 0) && writeAll(fd, content) &&
              ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    std::optional<std::string> refused = ok ? mayReplace(path) : std::nullopt;
    if (ok && !refused && !nameNewFile(fd, target, temp, random)) {
        ok = false;
        error = errno;
    }
    if (ok && !refused && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    // Closed only now: the lock keeps the named file from being taken for a leftover.
    if (::close(fd) != 0 && ok && !refused) {
        ok = false;
        error = errno;
    }
    if (!ok || refused) {
        if (!temp.empty())
            ::unlink(temp.c_str());
        return {false, refused ? *refused : wordsForError(error)};
    }
    // The rename itself is on the disk only once the folder is; a failure here changes nothing
    // the user could act on, as the new file is in place.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {true, {}};
#endif
}

void removeLeftoverSaves(const std::string& path) {
    std::string target = path;
#ifndef _WIN32
    if (lookAt(path).kind == EntryKind::link) {
        const std::optional<std::string> end = resolvedPath(path);
        if (!end)
            return;
        target = *end;
    }
#endif
    const std::string folder = folderOf(target);
    const std::string fileName = target.substr(target.find_last_of("/\\") + 1);
#ifdef _WIN32
    // A save under way holds its new file open unshared, so that it cannot be deleted; one
    // whose program was ended holds nothing any more.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(nativePath(folder), ec)) {
        const std::u8string name = entry.path().filename().u8string();
        const std::string utf8(name.begin(), name.end());
        if (isLeftoverName(utf8, fileName) &&
            lookAt(joinPath(folder, utf8)).kind == EntryKind::file)
            ::DeleteFileW(entry.path().c_str());
    }
#else
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!isLeftoverName(name, fileName))
            continue;
        // Only the user's own plain file, and only while no save holds its lock: a save under
        // way locks its new file before it has a name.
        const std::string at = joinPath(folder, name);
        struct stat entry {};
        if (::lstat(at.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode) ||
            entry.st_uid != ::geteuid())
            continue;
        const int fd = ::open(at.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && opened.st_dev == entry.st_dev &&
            opened.st_ino == entry.st_ino && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(at.c_str());
        ::close(fd);
    }
    ::closedir(dir);
#endif
}
