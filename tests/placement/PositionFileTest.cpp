// SPDX-License-Identifier: MIT
// The position file on disk and the choice of its folder, with real files in a temporary folder.
#include "FileSizeLimit.h"
#include "PositionFilePolicy.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// A UTF-8 path of the code under test as the file system calls take it.
fs::path native(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string readAll(const std::string& path) {
    std::ifstream in(native(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool writeAll(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(native(path).parent_path(), ec);
    std::ofstream out(native(path), std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out.flush());
}

/// Every name in `folder`, hidden ones too, sorted.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(native(folder), ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

#ifdef _WIN32
/// What stands at a path: "file", "link", "folder" or "none".
std::string kindAt(const std::string& path) {
    const DWORD a = ::GetFileAttributesW(native(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES)
        return "none";
    if (a & FILE_ATTRIBUTE_REPARSE_POINT)
        return "link";
    return (a & FILE_ATTRIBUTE_DIRECTORY) ? "folder" : "file";
}

bool setReadOnly(const std::string& path, bool readOnly) {
    return ::SetFileAttributesW(native(path).c_str(),
                                readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

/// A program folder as an unpacked program gets one.
bool makeFolder(const std::string& path) { return fs::create_directory(native(path)); }

/// Removes `path` with all in it, read-only files too.
void removeAll(const std::string& path) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(native(path), ec))
        ::SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(native(path), ec);
}

// Files are not given away on Windows here, nor are groups asked about.
bool isRoot() { return false; }
bool ownGroupIsPrivate() { return false; }
#else
bool setReadOnly(const std::string& path, bool readOnly) {
    return ::chmod(path.c_str(), readOnly ? 0444 : 0644) == 0;
}

/// A program folder as a package installs one: the user's, writable by them alone.
bool makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

void removeAll(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

constexpr uid_t kOtherUser = 12345;
constexpr gid_t kOtherGroup = 12345;

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

/// What stands at a path: "file", "link", "fifo", "socket", "device", "folder" or "none".
std::string kindAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "none";
    if (S_ISLNK(st.st_mode))
        return "link";
    if (S_ISFIFO(st.st_mode))
        return "fifo";
    if (S_ISSOCK(st.st_mode))
        return "socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "device";
    return S_ISDIR(st.st_mode) ? "folder" : "file";
}

bool makeSocket(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), std::min(path.size(), sizeof addr.sun_path - 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

bool isRoot() { return ::geteuid() == 0; }

/// Whether no one but the user is in the user's own group, as with a group made for each user.
bool ownGroupIsPrivate() {
    const passwd* me = ::getpwuid(::geteuid());
    const group* gr = ::getgrgid(::getegid());
    if (!me || !gr)
        return false;
    for (char** m = gr->gr_mem; *m; ++m)
        if (std::strcmp(*m, me->pw_name) != 0)
            return false;
    int accounts = 0;
    ::setpwent();
    while (const passwd* pw = ::getpwent())
        accounts += pw->pw_gid == ::getegid();
    ::endpwent();
    return accounts == 1;
}
#endif

class PositionFileTest : public ::testing::Test {
protected:
    void TearDown() override { removeAll(dir); } // read-only files too
    std::string at(const std::string& name) const { return dir + "/" + name; }

    TempFolder temp{"pult-placement-"};
    std::string dir = temp.utf8();
    std::string file = at("pult-coor.txt");
};

#ifndef _WIN32
/// Runs `body` in a child process with a mount table of its own, so that it may mount small or
/// read-only file systems that vanish with it. Gives what `body` reports ("" when all was as
/// expected), or "skip: ..." when the system does not let this process mount.
std::string withOwnMounts(const std::function<std::string()>& body) {
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string report;
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            report = std::string(errno == EPERM ? "skip: " : "") +
                     "no mount table of its own: " + std::strerror(errno);
        else
            report = body();
        const ssize_t n = ::write(out[1], report.data(), report.size());
        ::_exit(n == ssize_t(report.size()) ? 0 : 1);
    }
    ::close(out[1]);
    std::string report;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        report.append(buf, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += "\nthe child process failed";
    return report;
}

/// Collects what differs from the expected, for a child process to report.
struct Report {
    std::ostringstream text;
    template <class A, class B> void equal(const A& actual, const B& expected, const char* what) {
        if (!(actual == expected))
            text << what << ": got \"" << actual << "\", expected \"" << expected << "\"\n";
    }
    std::string str() const { return text.str(); }
};

std::string mountTmpfs(const std::string& where, const char* options) {
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0)
        return {};
    // Refused is a system that does not let this process mount; anything else is a fault here.
    const bool refused = errno == EPERM || errno == EACCES;
    return std::string(refused ? "skip: " : "") + "cannot mount a tmpfs: " + std::strerror(errno);
}

std::string remountReadOnly(const std::string& where) {
    if (::mount("tmpfs", where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return std::string("cannot make the tmpfs read-only: ") + std::strerror(errno);
    return {};
}

#define EXPECT_CHILD_REPORT_EMPTY(report)                                                          \
    do {                                                                                           \
        const std::string r = (report);                                                            \
        if (r.rfind("skip: ", 0) == 0)                                                             \
            GTEST_SKIP() << "needs the right to mount a file system (root): " << r.substr(6);      \
        EXPECT_EQ(r, "");                                                                          \
    } while (false)
#endif

TEST_F(PositionFileTest, WritesTwoCrLfLinesAndReadsThemBack) {
    const SaveResult first = writePositionFile(file, 10290.0f, -15.0f);
    ASSERT_TRUE(first.written) << first.why;
    EXPECT_EQ(first.why, "");
    EXPECT_EQ(readAll(file), " 10290 \r\n-15 \r\n");
    const SavedPosition p = readPositionFile(file);
    EXPECT_EQ(p.top, 10290.0f);
    EXPECT_EQ(p.left, -15.0f);
    // Replacing leaves only the file behind, and keeps the permissions the user gave it.
#ifndef _WIN32
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
#endif
    ASSERT_TRUE(writePositionFile(file, 1500.0f, 3000.0f).written);
    EXPECT_EQ(readAll(file), " 1500 \r\n 3000 \r\n");
#ifndef _WIN32
    EXPECT_EQ(modeOf(file), 0640u);
#endif
    EXPECT_EQ(entriesOf(dir), std::vector<std::string>{"pult-coor.txt"});
}

TEST_F(PositionFileTest, WhatCannotBeReadGivesNothing) {
    EXPECT_FALSE(readPositionFile(file).top); // missing

    ASSERT_TRUE(fs::create_directory(native(file))); // a folder in its place
    EXPECT_FALSE(readPositionFile(file).top);

    ASSERT_TRUE(writeAll(at("plain"), " 1\r\n 2\r\n"));
    EXPECT_FALSE(readPositionFile(at("plain/pult-coor.txt")).top);
}

TEST_F(PositionFileTest, HugeFilesAreReadOnlyAsFarAsTheLimit) {
    // A valid start followed by megabytes of rubbish: the two lines count, the rest is not read.
    ASSERT_TRUE(writeAll(file, " 10290\r\n 9210\r\n" + std::string(8 << 20, '\x01')));
    SavedPosition p = readPositionFile(file);
    EXPECT_EQ(p.top, 10290.0f);
    EXPECT_EQ(p.left, 9210.0f);

    // A first line longer than the limit is no number, whatever it starts with.
    ASSERT_TRUE(writeAll(file, " 10290" + std::string(1 << 20, ' ') + "5"));
    EXPECT_FALSE(readPositionFile(file).top);
    ASSERT_TRUE(writeAll(file, std::string(8 << 20, '7')));
    EXPECT_FALSE(readPositionFile(file).top);
}

#ifndef _WIN32
TEST_F(PositionFileTest, APipeInThePlaceOfTheFileDoesNotBlock) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(readPositionFile(file).top); // would wait forever for a writer if opened so
}
#endif

TEST_F(PositionFileTest, AFailedWriteLeavesNoTraceAndSaysWhy) {
    ASSERT_TRUE(fs::create_directory(native(file)));
    SaveResult r = writePositionFile(file, 1.0f, 2.0f);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.why, "the file is no plain file");
    EXPECT_EQ(kindAt(file), "folder");
    EXPECT_EQ(entriesOf(dir), std::vector<std::string>{"pult-coor.txt"});

    // A folder that is a plain file: nothing can be created in it, by root neither.
    ASSERT_TRUE(writeAll(at("plain"), "x"));
    r = writePositionFile(at("plain/pult-coor.txt"), 1, 2);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.why, "the folder does not exist");
    EXPECT_EQ(readAll(at("plain")), "x");
}

#ifndef _WIN32
TEST_F(PositionFileTest, TheOldFileSurvivesAWriteThatFailsHalfway) {
    ASSERT_TRUE(writeAll(file, " 1500 \r\n 3000 \r\n"));
    SaveResult r;
    {
        const FileSizeLimit limit(5); // the new content stops after " 450"
        r = writePositionFile(file, 4500.0f, 6000.0f);
    }
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.why, "the file would pass the size limit for files");
    EXPECT_EQ(readAll(file), " 1500 \r\n 3000 \r\n");
    EXPECT_EQ(entriesOf(dir), std::vector<std::string>{"pult-coor.txt"});
}
#endif

TEST_F(PositionFileTest, AChangeJustBeforeTheRenameIsNoticed) {
    ASSERT_TRUE(writeAll(file, " 1500 \r\n 3000 \r\n"));
    const std::string elsewhere = at("elsewhere.conf");
    ASSERT_TRUE(writeAll(elsewhere, "keep=1\n"));
    int asked = 0;
    const SaveResult r = replaceFile(file, "new", [&](const std::string& path) {
        if (++asked == 2) {
#ifdef _WIN32
            // The user makes the file read-only while the new content is being written.
            if (!setReadOnly(path, true))
                return std::optional<std::string>("not made read-only");
#else
            // The file is turned into a link to another file while the new content is written.
            ::unlink(path.c_str());
            if (::symlink(elsewhere.c_str(), path.c_str()) != 0)
                return std::optional<std::string>("no link");
#endif
            return std::optional<std::string>("the file changed");
        }
        return std::optional<std::string>();
    });
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.why, "the file changed");
#ifdef _WIN32
    EXPECT_EQ(readAll(file), " 1500 \r\n 3000 \r\n");
#else
    EXPECT_EQ(kindAt(file), "link");
#endif
    EXPECT_EQ(readAll(elsewhere), "keep=1\n");
    EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{"elsewhere.conf", "pult-coor.txt"}));
}

#ifndef _WIN32
// A real full disk and a real read-only one: a small tmpfs, mounted where only this test's child
// process sees it.
TEST_F(PositionFileTest, AFullOrReadOnlyDiskKeepsTheOldFileAndSaysWhy) {
    const std::string config = at("config");
    ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
    const std::string kept = config + "/pult-coor.txt";
    EXPECT_CHILD_REPORT_EMPTY(withOwnMounts([&] {
        Report report;
        if (std::string no = mountTmpfs(config, "size=64k,mode=0700"); !no.empty())
            return no;
        if (!writePositionFile(kept, 1500.0f, 3000.0f).written)
            return std::string("the first save failed");
        // Fill the disk to the last byte.
        {
            const int fd = ::open((config + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
            const std::string block(4096, 'f');
            while (::write(fd, block.data(), block.size()) > 0) {
            }
            while (::write(fd, block.data(), 1) > 0) {
            }
            ::close(fd);
        }
        SaveResult r = writePositionFile(kept, 4500.0f, 6000.0f);
        report.equal(r.written, false, "written on a full disk");
        report.equal(r.why, "the disk is full", "why on a full disk");
        report.equal(readAll(kept), " 1500 \r\n 3000 \r\n", "the old file on a full disk");
        report.equal(entriesOf(config).size(), 2u, "names in the full folder");

        ::unlink((config + "/filler").c_str());
        if (std::string no = remountReadOnly(config); !no.empty())
            return no;
        r = writePositionFile(kept, 4500.0f, 6000.0f);
        report.equal(r.written, false, "written on a read-only disk");
        report.equal(r.why, "the disk is read-only", "why on a read-only disk");
        report.equal(readAll(kept), " 1500 \r\n 3000 \r\n", "the old file on a read-only disk");
        return report.str();
    }));
}
#endif

TEST_F(PositionFileTest, AnUnwritableProgramFolderFallsBackToTheConfigFolder) {
    const std::string program = at("program");
    const std::string config = at("config/berlin-pult");
    ASSERT_TRUE(fs::create_directory(native(program)));

    // A program folder of the user's own holds the file, and the configuration folder is left
    // alone.
    PositionFileChoice c = choosePositionFile(program, config);
    EXPECT_EQ(c.path, program + "/pult-coor.txt");
    EXPECT_EQ(c.besidePath, c.path);
    EXPECT_EQ(c.whyNotBeside, "");
    EXPECT_EQ(kindAt(config), "none");
    EXPECT_EQ(entriesOf(dir).size(), 1u); // the writability probe left nothing behind
    EXPECT_EQ(entriesOf(program).size(), 0u);
    EXPECT_EQ(choosePositionFile(program + "/", config).path, program + "/pult-coor.txt");

    // Folders nothing can be created in, even by root: a plain file, a path under a plain file.
    const std::string plain = at("plain");
    ASSERT_TRUE(writeAll(plain, "x"));
    for (const std::string& unwritable : {plain, plain + "/bin"}) {
        SCOPED_TRACE(unwritable);
        c = choosePositionFile(unwritable, config);
        EXPECT_EQ(c.path, config + "/pult-coor.txt");
        EXPECT_EQ(c.besidePath, unwritable + "/pult-coor.txt");
        EXPECT_EQ(c.whyNotBeside, ""); // the normal case for an installed program
#ifndef _WIN32
        // Made for the user alone, the folders above it too.
        EXPECT_EQ(modeOf(config), 0700u);
        EXPECT_EQ(modeOf(at("config")), 0700u);
#endif
        // The file really is kept there.
        ASSERT_TRUE(writePositionFile(c.path, 1500.0f, 3000.0f).written);
        EXPECT_EQ(readPositionFile(c.path).left, 3000.0f);
        fs::remove_all(native(at("config")));
    }
}

TEST_F(PositionFileTest, AnInstalledProgramKeepsThePlaceInTheConfigFolder) {
    // The installer's folder can be the user's to write, and still is no place for their data.
    const std::string program = at("program");
    const std::string config = at("config/berlin-pult");
    ASSERT_TRUE(writeAll(program + "/pult-coor.txt", " 1500 \r\n 3000 \r\n"));
    PositionFileChoice c = choosePositionFile(program, config, true);
    EXPECT_EQ(c.path, config + "/pult-coor.txt");
    EXPECT_EQ(c.besidePath, program + "/pult-coor.txt");
    EXPECT_EQ(c.whyNotBeside, "");
    // A place the portable program kept there is carried over once, and left where it was.
    EXPECT_EQ(readAll(c.path), " 1500 \r\n 3000 \r\n");
    ASSERT_TRUE(writePositionFile(c.path, 4500.0f, 6000.0f).written);
    c = choosePositionFile(program, config, true);
    EXPECT_EQ(readPositionFile(c.path).top, 4500.0f);
    EXPECT_EQ(readAll(program + "/pult-coor.txt"), " 1500 \r\n 3000 \r\n");
    // The same folder without the installer's word is the portable program's.
    EXPECT_EQ(choosePositionFile(program, config).path, program + "/pult-coor.txt");
}

#ifndef _WIN32
TEST_F(PositionFileTest, APlaceSavedInAReadOnlyProgramFolderIsCarriedOver) {
    const std::string program = at("program");
    const std::string config = at("config");
    ASSERT_EQ(::mkdir(program.c_str(), 0755), 0);
    EXPECT_CHILD_REPORT_EMPTY(withOwnMounts([&] {
        Report report;
        if (std::string no = mountTmpfs(program, "size=64k,mode=0755"); !no.empty())
            return no;
        if (!writePositionFile(program + "/pult-coor.txt", 1500.0f, 3000.0f).written)
            return std::string("the save beside the program failed");
        if (std::string no = remountReadOnly(program); !no.empty())
            return no;

        PositionFileChoice c = choosePositionFile(program, config);
        report.equal(c.path, config + "/pult-coor.txt", "the place");
        report.equal(c.whyNotBeside, "", "why not beside");
        report.equal(readAll(c.path), " 1500 \r\n 3000 \r\n", "the carried place");
        // Once there, the configuration folder's own file wins.
        report.equal(writePositionFile(c.path, 4500.0f, 6000.0f).written, true, "saved");
        c = choosePositionFile(program, config);
        report.equal(readPositionFile(c.path).top.value_or(0), 4500.0f, "the place read back");
        return report.str();
    }));
}

#endif

TEST_F(PositionFileTest, SavingNeverReplacesWhatIsNotTheUsersOwnFile) {
    const std::string program = at("program");
    const std::string config = at("config");
    const std::string other = at("other/settings.conf"); // another program's
    const std::string mine = at("mine/pult-coor.txt");
    const std::string shared = at("shared/pult-coor.txt"); // the user's, in a shared folder
    const std::string programFile = program + "/pult-coor.txt";
    const std::string configFile = config + "/pult-coor.txt";
#ifndef _WIN32
    const auto link = [&](const std::string& to) {
        return ::symlink(to.c_str(), programFile.c_str()) == 0;
    };
    const auto giveAway = [](const std::string& path) {
        return ::lchown(path.c_str(), kOtherUser, kOtherGroup) == 0;
    };
    const auto chmodProgram = [&](mode_t mode) { return ::chmod(program.c_str(), mode) == 0; };
#endif
    const struct {
        const char* name;
        std::function<bool()> make;
        const char* why;        // nullptr: the file beside the program is taken
        bool refusedAtSave;     // a save straight onto it is refused too
        bool needsRoot = false; // only root can give a file away
        bool needsPrivateGroup = false;
    } cases[] = {
        {"nothing there", [] { return true; }, nullptr, false},
        {"the user's own file", [&] { return writeAll(programFile, "x"); }, nullptr, false},
        {"a read-only file",
         [&] { return writeAll(programFile, " 1 \r\n 2 \r\n") && setReadOnly(programFile, true); },
         "is read-only", true},
        {"a folder", [&] { return makeFolder(programFile); }, "is no plain file", true},
#ifndef _WIN32
        {"the user's own link to a file of the user's own",
         [&] { return writeAll(mine, " 1 \r\n 2 \r\n") && link(mine); }, nullptr, false},
        {"a folder that every user can write", [&] { return chmodProgram(0777); },
         "is in a folder that every user can write", false},
        {"a folder that every user can write, with the sticky bit",
         [&] { return chmodProgram(01777) && writeAll(programFile, " 1 \r\n 2 \r\n"); },
         "is in a folder that every user can write", false},
        {"a folder that another group can write",
         [&] { return ::chown(program.c_str(), 0, kOtherGroup) == 0 && chmodProgram(0775); },
         "is in a folder that the group 12345 can write", false, true},
        {"a folder that only the user's own group can write",
         [&] { return ::chown(program.c_str(), ::geteuid(), ::getegid()) == 0 &&
                      chmodProgram(0775); },
         nullptr, false, false, true},
        {"a folder of another user", [&] { return giveAway(program); },
         "is in a folder that belongs to user 12345", false, true},
        {"another user's link to the user's own file",
         [&] { return writeAll(mine, " 1 \r\n 2 \r\n") && link(mine) && giveAway(programFile); },
         "is another user's link", true, true},
        {"the user's own link through another user's link",
         [&] {
             return writeAll(mine, " 1 \r\n 2 \r\n") &&
                    ::symlink(mine.c_str(), at("mine/hop").c_str()) == 0 &&
                    giveAway(at("mine/hop")) && link(at("mine/hop"));
         },
         "links through another user's link", true, true},
        {"the user's own link to a file in a folder that every user can write",
         [&] {
             return writeAll(shared, " 1 \r\n 2 \r\n") &&
                    ::chmod(at("shared").c_str(), 01777) == 0 && link(shared);
         },
         "links to a file in a folder that every user can write", true},
        {"a link to another user's file",
         [&] { return writeAll(other, "secret=1\n") && giveAway(other) && link(other); },
         "links to a file of another user", true, true},
        {"another user's file",
         [&] { return writeAll(programFile, " 1 \r\n 2 \r\n") && giveAway(programFile); },
         "belongs to another user", true, true},
        {"a link to a device", [&] { return link("/dev/null"); }, "links to no plain file", true},
        {"a FIFO", [&] { return ::mkfifo(programFile.c_str(), 0600) == 0; }, "is no plain file",
         true},
        {"a socket", [&] { return makeSocket(programFile); }, "is no plain file", true},
        {"a link that leads nowhere", [&] { return link(at("gone")); },
         "is a link that leads nowhere", true},
        {"a link that leads to itself", [&] { return link(programFile); },
         "is a link that leads nowhere", true},
#endif
    };
    std::string left; // rows this system cannot set up
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !isRoot()) {
            left += std::string("\n  ") + c.name + " (only root can give a file to another user)";
            continue;
        }
        if (c.needsPrivateGroup && !ownGroupIsPrivate()) {
            left += std::string("\n  ") + c.name + " (the user's group has other members here)";
            continue;
        }
        for (const std::string& d : {program, config, at("other"), at("mine"), at("shared")})
            removeAll(d);
        ASSERT_TRUE(makeFolder(program));
        ASSERT_TRUE(c.make());
        const std::string kindBefore = kindAt(programFile);
        const std::string otherBefore = readAll(other);
        const std::string mineBefore = readAll(mine);
        const std::string sharedBefore = readAll(shared);

        const PositionFileChoice chosen = choosePositionFile(program, config);
        EXPECT_EQ(chosen.besidePath, programFile);
        const SaveResult saved = writePositionFile(chosen.path, 1500.0f, 3000.0f);
        ASSERT_TRUE(saved.written) << saved.why;
        EXPECT_EQ(readPositionFile(chosen.path).left, 3000.0f);
        if (!c.why) {
            EXPECT_EQ(chosen.path, programFile);
            EXPECT_EQ(chosen.whyNotBeside, "");
            continue;
        }
        EXPECT_EQ(chosen.path, configFile);
        EXPECT_EQ(chosen.whyNotBeside, c.why);
        // What stood beside the program is as it was, and so is whatever it led to.
        EXPECT_EQ(kindAt(programFile), kindBefore);
        EXPECT_EQ(readAll(other), otherBefore);
        EXPECT_EQ(readAll(mine), mineBefore);
        EXPECT_EQ(readAll(shared), sharedBefore);
        // Saving straight onto it is refused too, should it have changed since start-up.
        if (c.refusedAtSave) {
            const SaveResult direct = writePositionFile(programFile, 1500.0f, 3000.0f);
            EXPECT_FALSE(direct.written);
            EXPECT_EQ(direct.why, std::string("the file ") + c.why);
            EXPECT_EQ(kindAt(programFile), kindBefore);
            EXPECT_EQ(readAll(mine), mineBefore);
            EXPECT_EQ(readAll(other), otherBefore);
        }
    }
#ifndef _WIN32
    EXPECT_EQ(kindAt("/dev/null"), "device");
    // A followed link stays a link; its target takes the place.
    fs::remove_all(program);
    fs::remove_all(at("mine"));
    ASSERT_EQ(::mkdir(program.c_str(), 0755), 0);
    ASSERT_TRUE(writeAll(mine, "") && link(mine));
    ASSERT_TRUE(writePositionFile(choosePositionFile(program, config).path, 4500.0f, 6000.0f)
                    .written);
    EXPECT_EQ(kindAt(programFile), "link");
    EXPECT_EQ(readAll(mine), " 4500 \r\n 6000 \r\n");
#endif
    if (!left.empty())
        GTEST_SKIP() << "the other rows ran; left out here:" << left;
}

#ifndef _WIN32
/// Watches a path for being opened, by anyone: the kernel reports each open as it happens.
class OpenWatch {
  public:
    /// `path` itself, or what a link there leads to.
    explicit OpenWatch(const std::string& path, bool followLink = true)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(m_fd >= 0 ? ::inotify_add_watch(m_fd, path.c_str(),
                                                  IN_OPEN | (followLink ? 0 : IN_DONT_FOLLOW))
                            : -1) {}
    ~OpenWatch() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool watching() const { return m_watch >= 0; }
    /// Whether the path was opened since the watch began; the events are queued by the open
    /// call itself, so nothing needs waiting for.
    bool opened() const {
        alignas(inotify_event) char buf[4096];
        return ::read(m_fd, buf, sizeof buf) > 0;
    }

  private:
    int m_fd;
    int m_watch;
};

// Carried over from the program's folder only what stands there as a plain file, in a folder no
// one else can change: a link is not followed, and a pipe or device is never opened.
TEST_F(PositionFileTest, TheFirstCopyTakesOnlyAPlainFileFromAFolderOfTheUsersOwn) {
    const std::string config = at("config");
    const std::string fifo = at("elsewhere/fifo");
    const std::string placed = at("elsewhere/place.txt");
    ASSERT_TRUE(writeAll(placed, " 1500 \r\n 3000 \r\n"));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const struct {
        const char* what;
        mode_t folderMode;
        std::function<bool(const std::string&)> make; // what stands at the old file's place
    } cases[] = {
        {"a plain file in a folder everyone can write", 0777,
         [&](const std::string& p) { return writeAll(p, " 1500 \r\n 3000 \r\n"); }},
        {"a link to a pipe in a folder everyone can write", 0777,
         [&](const std::string& p) { return ::symlink(fifo.c_str(), p.c_str()) == 0; }},
        {"a link to a plain file", 0755,
         [&](const std::string& p) { return ::symlink(placed.c_str(), p.c_str()) == 0; }},
        {"a link to a pipe", 0755,
         [&](const std::string& p) { return ::symlink(fifo.c_str(), p.c_str()) == 0; }},
        {"a pipe", 0755, [&](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string program = at("program");
        ASSERT_TRUE(makeFolder(program));
        ASSERT_EQ(::chmod(program.c_str(), c.folderMode), 0);
        ASSERT_TRUE(c.make(program + "/pult-coor.txt"));
        const OpenWatch watchFifo(fifo), watchPlaced(placed);
        const OpenWatch watchOld(program + "/pult-coor.txt", false);
        ASSERT_TRUE(watchFifo.watching() && watchPlaced.watching() && watchOld.watching());

        const PositionFileChoice chosen = choosePositionFile(program, config, true);
        EXPECT_EQ(chosen.path, config + "/pult-coor.txt");
        EXPECT_EQ(kindAt(chosen.path), "none");
        EXPECT_FALSE(watchFifo.opened());
        EXPECT_FALSE(watchPlaced.opened());
        EXPECT_FALSE(watchOld.opened());
        removeAll(program);
        removeAll(config);
    }
}

// The program killed in the middle of a save: after the new content is written, just before
// the rename.
TEST_F(PositionFileTest, ASaveKilledHalfwayLeavesNothingBehind) {
    ASSERT_TRUE(writeAll(file, " 1500 \r\n 3000 \r\n"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int asked = 0;
        replaceFile(file, " 4500 \r\n 6000 \r\n", [&](const std::string&) {
            if (++asked == 2)
                ::raise(SIGKILL);
            return std::optional<std::string>();
        });
        ::_exit(3); // not killed: the check was not asked twice
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(readAll(file), " 1500 \r\n 3000 \r\n");
    EXPECT_EQ(entriesOf(dir), std::vector<std::string>{"pult-coor.txt"});
}
#endif

// Where a save could not help leaving its new file (a file system without unnamed files, or
// Windows), the next start removes it, but none that a save under way still holds.
TEST_F(PositionFileTest, TheStartRemovesWhatACutOffSaveLeftBehind) {
    const std::string program = at("program");
    const std::string config = at("config");
    ASSERT_TRUE(writeAll(program + "/pult-coor.txt", " 1500 \r\n 3000 \r\n"));
    const std::vector<std::string> kept = {
        "other.txt.123.new",     "pult-coor.txt",         "pult-coor.txt.12a.new",
        "pult-coor.txt.200.new", "pult-coor.txt.300.old", "pult-coor.txt.new",
    };
    for (const std::string& name : kept) {
        if (name != "pult-coor.txt") {
            ASSERT_TRUE(writeAll(program + "/" + name, "x"));
        }
    }
    ASSERT_TRUE(writeAll(program + "/pult-coor.txt.100.new", " 4500 \r\n"));
    ASSERT_TRUE(writeAll(program + "/pult-coor.txt.4294967295.new", ""));
    // The one of a save under way, held as a save holds it.
    const std::string held = program + "/pult-coor.txt.200.new";
#ifdef _WIN32
    const HANDLE h = ::CreateFileW(native(held).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
#else
    const int h = ::open(held.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(h, 0);
    ASSERT_EQ(::flock(h, LOCK_EX), 0);
#endif
    const PositionFileChoice chosen = choosePositionFile(program, config);
    EXPECT_EQ(chosen.path, program + "/pult-coor.txt");
    EXPECT_EQ(entriesOf(program), kept);
#ifdef _WIN32
    ::CloseHandle(h);
#else
    ::close(h);
#endif
    // Once the save has ended, its file is a leftover too; and one beside the file in the
    // configuration folder goes alike.
    ASSERT_TRUE(writeAll(config + "/pult-coor.txt.7.new", "x"));
    choosePositionFile(program, config);
    EXPECT_EQ(kindAt(held), "none");
    choosePositionFile(program, config, true);
    EXPECT_EQ(entriesOf(config), std::vector<std::string>{"pult-coor.txt"});
}

#ifdef _WIN32
TEST_F(PositionFileTest, ALinkIsNeverFollowed) {
    const std::string program = at("program");
    const std::string programFile = program + "/pult-coor.txt";
    const std::string other = at("other/settings.conf"); // another program's file
    ASSERT_TRUE(writeAll(other, "keep=1\n"));
    ASSERT_TRUE(fs::create_directory(native(program)));
    const bool made = ::CreateSymbolicLinkW(native(programFile).c_str(), native(other).c_str(),
                                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    if (!made || kindAt(programFile) != "link")
        GTEST_SKIP() << "no symbolic link can be made here (wine reports one made and makes none)";
    const PositionFileChoice chosen = choosePositionFile(program, at("config"));
    EXPECT_EQ(chosen.path, at("config") + "/pult-coor.txt");
    EXPECT_EQ(chosen.whyNotBeside, "is a link");
    const SaveResult direct = writePositionFile(programFile, 1500.0f, 3000.0f);
    EXPECT_FALSE(direct.written);
    EXPECT_EQ(direct.why, "the file is a link");
    EXPECT_EQ(readAll(other), "keep=1\n");
    EXPECT_EQ(kindAt(programFile), "link");
}
#endif

} // namespace
