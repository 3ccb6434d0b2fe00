// SPDX-License-Identifier: MIT
// A file size limit for tests: a write breaks off halfway as on a full disk.
#pragma once

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>

/// Lets every file this process writes grow to at most `bytes` for as long as it lives, so a
/// write breaks off halfway as on a full disk; holds for root too. Nothing may be printed while
/// it lives, in case the output goes to a file.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
#endif
