// SPDX-License-Identifier: MIT
// Whether the program is the installed one, with the value the installer writes set in the real
// registry of the test's prefix (and put back as it was afterwards).
#include "InstallCheck.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

namespace {

// SetUp keeps the current user's value, a test overwrites or deletes it, and TearDown puts it back
// even when an assertion has ended the test early. The tests share this one value, so they must
// not run in parallel.
class InstallCheck : public ::testing::Test {
protected:
    void SetUp() override { m_before = read(); }
    void TearDown() override {
        // No value before means deleting it now; writing an empty string would leave an entry
        // behind.
        if (m_before)
            set(*m_before);
        else
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kUninstallKey, kInstallLocationValue);
    }
    static std::optional<std::wstring> read() {
        wchar_t value[4096];
        DWORD bytes = sizeof value;
        // RegGetValueW ends the string with a null even if the stored data lacks one, so the
        // buffer can be read as a C string.
        if (::RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, kInstallLocationValue, RRF_RT_REG_SZ,
                           nullptr, value, &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        return std::wstring(value);
    }
    static void set(const std::wstring& value) {
        // The size is in bytes and counts the closing null: four characters take (4 + 1) * 2 = 10
        // bytes.
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kUninstallKey, kInstallLocationValue, REG_SZ,
                                    value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    // Must stay declared before folder, whose initializer reads it.
    TempFolder temp{"pult-install-"};
    std::wstring folder = temp.path().wstring(); // with backslashes, as the installer writes it

private:
    std::optional<std::wstring> m_before;
};

TEST_F(InstallCheck, TheInstalledProgramIsTheOneInTheRegisteredFolder) {
    std::filesystem::create_directory(temp.path() / L"bin");
    const std::wstring upper = [&] {
        // CharUpperBuffW changes its buffer in place, so it works on a copy and folder keeps its
        // spelling.
        std::wstring u = folder;
        ::CharUpperBuffW(u.data(), DWORD(u.size()));
        return u;
    }();
    // Parent, child and longer sibling names all expect false, so a mere prefix match would fail
    // here.
    const struct {
        const wchar_t* name;
        std::wstring registered, program;
        bool installed;
    } cases[] = {
        {L"the same spelling", folder, folder, true},
        {L"another case", folder, upper, true},
        {L"forward slashes", folder, temp.path().generic_wstring(), true},
        {L"a trailing separator", folder + L"\\", folder, true},
        {L"in quotes", L"\"" + folder + L"\"", folder, true},
        {L"through a dot folder", folder, folder + L"\\bin\\..", true},
        {L"a folder below", folder, folder + L"\\bin", false},
        {L"the folder above", folder + L"\\bin", folder, false},
        {L"a name that only starts alike", folder, folder + L"x", false},
        {L"nothing registered", L"", folder, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::filesystem::path(c.name).string());
        set(c.registered);
        EXPECT_EQ(isInstalledIn(c.program), c.installed);
    }
}

TEST_F(InstallCheck, NoEntryMeansThePortableProgram) {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kUninstallKey, kInstallLocationValue);
    EXPECT_EQ(registeredInstallFolder(), L"");
    EXPECT_FALSE(isInstalledIn(folder));
    // Both sides are empty here, and equal empty strings must not count as a match.
    EXPECT_FALSE(isInstalledIn(L""));
}

} // namespace
