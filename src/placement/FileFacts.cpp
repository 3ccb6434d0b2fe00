// SPDX-License-Identifier: MIT
#include "FileFacts.h"

#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace fs = std::filesystem;

#ifdef _WIN32
fs::path nativePath(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}
#endif

namespace {

#ifdef _WIN32
std::optional<std::string> utf8Of(const fs::path& path, const std::error_code& ec) {
    if (ec)
        return std::nullopt;
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
#endif

bool isSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

#ifndef _WIN32
std::string userName(uid_t uid) {
    if (const passwd* pw = ::getpwuid(uid))
        return pw->pw_name;
    return "user " + std::to_string(uid);
}

std::string groupName(gid_t gid) {
    if (const group* gr = ::getgrgid(gid))
        return gr->gr_name;
    return std::to_string(gid);
}

/// Whether nobody but the user belongs to the group: no other name in its member list, and no
/// other account with it as its own group. A group the system cannot describe is not private.
bool onlyTheUserIsIn(gid_t gid) {
    const passwd* me = ::getpwuid(::geteuid());
    const group* gr = ::getgrgid(gid);
    if (!me || !gr)
        return false;
    const std::string myName = me->pw_name;
    for (char** member = gr->gr_mem; *member; ++member)
        if (myName != *member)
            return false;
    bool alone = true;
    ::setpwent();
    while (const passwd* pw = ::getpwent())
        if (pw->pw_gid == gid && pw->pw_uid != ::geteuid())
            alone = false;
    ::endpwent();
    return alone;
}

/// Whether the folder carries an access list beyond its mode bits; with one, the group bits are
/// only the most any listed user or group may have.
bool hasAccessList(const std::string& folder) {
    return ::getxattr(folder.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}
#endif

} // namespace

EntryFacts lookAt(const std::string& path) {
    EntryFacts facts;
#ifdef _WIN32
    // Who may write a file is in its access list, which Windows applies when the file is opened;
    // owners are not compared here. The read-only attribute is the user's "do not change".
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const std::wstring at = nativePath(path).wstring();
    if (!::GetFileAttributesExW(at.c_str(), GetFileExInfoStandard, &data))
        return facts;
    const DWORD attributes = data.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Only a reparse point that names another entry (a symbolic link, a junction) leads
        // elsewhere; others, such as a cloud folder's placeholders, are the file itself.
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW(at.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            facts.kind = EntryKind::other;
            return facts;
        }
        ::FindClose(search);
        if (IsReparseTagNameSurrogate(found.dwReserved0)) {
            facts.kind = EntryKind::link;
            facts.junction = found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT;
            facts.ownedByUser = true;
            return facts;
        }
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        facts.kind = EntryKind::folder;
    else if (attributes & FILE_ATTRIBUTE_DEVICE)
        facts.kind = EntryKind::other;
    else
        facts.kind = EntryKind::file;
    facts.ownedByUser = true;
    facts.writableByOwner = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
#else
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return facts;
    if (S_ISREG(st.st_mode))
        facts.kind = EntryKind::file;
    else if (S_ISDIR(st.st_mode))
        facts.kind = EntryKind::folder;
    else if (S_ISLNK(st.st_mode))
        facts.kind = EntryKind::link;
    else
        facts.kind = EntryKind::other;
    // Bits, not access(): root may write anything, and must still leave others' files alone.
    facts.ownedByUser = st.st_uid == ::geteuid();
    facts.writableByOwner = (st.st_mode & S_IWUSR) != 0;
#endif
    return facts;
}

OtherWriters otherWritersOf(const std::string& folder) {
#ifdef _WIN32
    // Reading the folder's access list is the Windows front end's to add; until then no folder
    // is known to be the user's alone.
    (void)folder;
    return {};
#else
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    // The sticky bit does not help: anyone may still put a new entry, a link, in the folder.
    if (st.st_mode & S_IWOTH)
        return {OtherWriters::everyone, {}};
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return {OtherWriters::owner, userName(st.st_uid)};
    if (st.st_mode & S_IWGRP) {
        if (hasAccessList(folder))
            return {OtherWriters::accessList, {}};
        if (!onlyTheUserIsIn(st.st_gid))
            return {OtherWriters::group, groupName(st.st_gid)};
    }
    return {OtherWriters::nobody, {}};
#endif
}

std::optional<std::string> linkText(const std::string& path) {
#ifdef _WIN32
    std::error_code ec;
    const fs::path target = fs::read_symlink(nativePath(path), ec);
    return utf8Of(target, ec);
#else
    std::string text(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n < 0)
            return std::nullopt;
        if (std::size_t(n) < text.size()) {
            text.resize(std::size_t(n));
            return text;
        }
        if (text.size() >= 1 << 16)
            return std::nullopt;
        text.resize(text.size() * 2);
    }
#endif
}

std::optional<std::string> resolvedPath(const std::string& path) {
#ifdef _WIN32
    std::error_code ec;
    const fs::path resolved = fs::canonical(nativePath(path), ec);
    return utf8Of(resolved, ec);
#else
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string text = resolved;
    std::free(resolved);
    return text;
#endif
}

bool canCreateFileIn(const std::string& folder) {
    std::random_device random;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string probe =
            joinPath(folder, ".pult-coor-" + std::to_string(random()) + ".probe");
#ifdef _WIN32
        const HANDLE h = ::CreateFileW(nativePath(probe).c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
            return true;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS)
            return false;
#else
        const int fd =
            ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            return true;
        }
        if (errno != EEXIST)
            return false;
#endif
    }
    return false;
}

std::string folderOf(const std::string& path) {
    std::size_t end = path.size();
    while (end > 1 && isSeparator(path[end - 1]))
        --end; // "a/b/" is b in a
    while (end > 0 && !isSeparator(path[end - 1]))
        --end;
    if (end == 0)
        return ".";
    while (end > 1 && isSeparator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    const bool absolute = !name.empty() && (isSeparator(name.front()) ||
#ifdef _WIN32
                                            (name.size() > 1 && name[1] == ':') ||
#endif
                                            false);
    if (absolute || folder.empty())
        return name;
    if (isSeparator(folder.back()))
        return folder + name;
    return folder + "/" + name;
}
