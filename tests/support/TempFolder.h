// SPDX-License-Identifier: MIT
// A folder of its own for a test, made fresh in the system's temporary folder and removed with
// everything in it when the test ends. The same on Linux and Windows.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

/// A path as the code under test takes it: UTF-8, with forward slashes.
inline std::string utf8Path(const std::filesystem::path& path) {
    const std::u8string s = path.generic_u8string();
    return std::string(s.begin(), s.end());
}

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "pult-test-") {
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate = base / (prefix + std::to_string(random()));
            std::error_code ec;
            // create_directory is false when the name is taken: another test's, tried anew.
            if (std::filesystem::create_directory(candidate, ec)) {
                m_path = candidate;
                return;
            }
        }
        throw std::runtime_error("no temporary folder in " + base.string());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string utf8() const { return utf8Path(m_path); }

private:
    std::filesystem::path m_path;
};
