// SPDX-License-Identifier: MIT
#include "ProfileFile.h"

#include "ProfileReader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Loads a profile file into memory, has readProfile check it and turns each error and warning into
// a line that starts with the path. Only the loading depends on the platform: readRegularFile
// exists once for POSIX and once for Windows, and both hand back this pair of text and problem. A
// problem ends readProfileFile before anything is parsed, so an unreadable file gives exactly one
// error.
struct FileText {
    std::string text;
    std::string problem; ///< why there is no text; empty when there is
};

std::string tooLarge() { return "is larger than 1 MiB; a profile is a few kilobytes"; }

#ifndef _WIN32
FileText readRegularFile(const std::string& path) {
    // Opened without waiting, so a FIFO cannot hold start-up; what it is, is asked of the open
    // file, not of the name, so nothing can be swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {{}, std::string("cannot be opened: ") + std::strerror(errno)};
    // From here on faults are noted in `out` instead of returned, so that every path reaches the
    // one close() at the end.
    FileText out;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        out.problem = std::string("cannot be read: ") + std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        out.problem = "is a folder, not a profile file";
    else if (!S_ISREG(st.st_mode))
        out.problem = "is not a regular file (a FIFO or a device?)";
    else if (std::size_t(st.st_size) > kMaxProfileBytes)
        out.problem = tooLarge();
    // Skipped when a check above failed, and ended by a fault noted inside. The size is tested
    // after each block, so at most one block beyond the limit is ever held.
    while (out.problem.empty()) {
        char buffer[16384];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the call before it read anything; that is no failure, so the read
        // is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            out.problem = std::string("cannot be read: ") + std::strerror(errno);
        else if (n == 0)
            break;
        else if (out.text.append(buffer, std::size_t(n)).size() > kMaxProfileBytes)
            out.problem = tooLarge(); // it grew while it was read
    }
    ::close(fd);
    return out;
}
#else
// The path is UTF-8, while Windows would take a narrow string in its own code page; u8path
// converts it properly.
FileText readRegularFile(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path p = fs::u8path(path);
    std::error_code ec;
    const fs::file_status status = fs::status(p, ec);
    if (ec)
        return {{}, "cannot be opened: " + ec.message()};
    if (fs::is_directory(status))
        return {{}, "is a folder, not a profile file"};
    if (!fs::is_regular_file(status))
        return {{}, "is not a regular file"};
    if (fs::file_size(p, ec) > kMaxProfileBytes)
        return {{}, tooLarge()};
    std::ifstream in(p, std::ios::binary);
    FileText out;
    char buffer[16384];
    // The last, partly filled block makes read() fail although it delivered bytes, so gcount() is
    // asked too. A file of 20000 bytes gives 16384, then 3616 with a failed read, then 0, which
    // ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        if (out.text.append(buffer, std::size_t(in.gcount())).size() > kMaxProfileBytes)
            return {{}, tooLarge()};
    // Asks bad() and not fail(), because reaching the end of the file sets the fail bit as well.
    if (in.bad())
        out.problem = "cannot be read";
    return out;
}
#endif

} // namespace

ProfileFileResult readProfileFile(const std::string& path, const UrlCheck& checkUrl) {
    ProfileFileResult result;
    const FileText file = readRegularFile(path);
    if (!file.problem.empty()) {
        result.errors.push_back(path + ": " + file.problem);
        return result;
    }
    // The checker is passed on untouched. Either errors or a profile with its warnings come back,
    // so at most one of the two loops below has work.
    ProfileReadResult read = readProfile(file.text, checkUrl);
    result.profile = std::move(read.profile);
    for (const ProfileError& e : read.errors)
        result.errors.push_back(formatProfileError(path, e));
    for (const ProfileError& w : read.warnings)
        result.warnings.push_back(formatProfileWarning(path, w));
    return result;
}
