// SPDX-License-Identifier: MIT
// The position file on disk and the choice of its folder, with real files in a temporary folder.
#include "PositionFile.h"
#include "PositionFilePath.h"
#include "PlacementTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#endif

namespace {

class PositionFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("pult-coor.txt"));

    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

TEST_F(PositionFileTest, WritesTwoCrLfLinesAndReadsThemBack) {
    ASSERT_TRUE(writePositionFile(file, 10290.0f, -15.0f));
    EXPECT_EQ(readAll(file), " 10290 \r\n-15 \r\n");
    const SavedPosition p = readPositionFile(file);
    EXPECT_EQ(p.top, 10290.0f);
    EXPECT_EQ(p.left, -15.0f);
    // Replacing leaves only the file itself behind.
    ASSERT_TRUE(writePositionFile(file, 1500.0f, 3000.0f));
    EXPECT_EQ(readAll(file), " 1500 \r\n 3000 \r\n");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("pult-coor.txt")});
}

TEST_F(PositionFileTest, WhatCannotBeReadGivesNothing) {
    EXPECT_FALSE(readPositionFile(file).top); // missing

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pult-coor.txt"))); // a folder in its place
    EXPECT_FALSE(readPositionFile(file).top);

    const QString underFile = dir.filePath(QStringLiteral("plain/pult-coor.txt"));
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("plain")), " 1\r\n 2\r\n"));
    EXPECT_FALSE(readPositionFile(underFile).top);
}

TEST_F(PositionFileTest, HugeFilesAreReadOnlyAsFarAsTheLimit) {
    // A valid start followed by megabytes of rubbish: the two lines count, the rest is not read.
    ASSERT_TRUE(writeAll(file, QByteArray(" 10290\r\n 9210\r\n") + QByteArray(8 << 20, '\x01')));
    SavedPosition p = readPositionFile(file);
    EXPECT_EQ(p.top, 10290.0f);
    EXPECT_EQ(p.left, 9210.0f);

    // A first line longer than the limit is no number, whatever it starts with.
    ASSERT_TRUE(writeAll(file, QByteArray(" 10290") + QByteArray(1 << 20, ' ') + "5"));
    EXPECT_FALSE(readPositionFile(file).top);
    ASSERT_TRUE(writeAll(file, QByteArray(8 << 20, '7')));
    EXPECT_FALSE(readPositionFile(file).top);
}

#ifdef Q_OS_UNIX
TEST_F(PositionFileTest, APipeInThePlaceOfTheFileDoesNotBlock) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_FALSE(readPositionFile(file).top); // would wait forever for a writer if opened
}
#endif

TEST_F(PositionFileTest, AFailedWriteLeavesNoTrace) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pult-coor.txt")));
    EXPECT_FALSE(writePositionFile(file, 1.0f, 2.0f));
    EXPECT_TRUE(QFileInfo(file).isDir());
    EXPECT_EQ(entries(), QStringList{QStringLiteral("pult-coor.txt")});

    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("plain")), "x"));
    EXPECT_FALSE(writePositionFile(dir.filePath(QStringLiteral("plain/pult-coor.txt")), 1, 2));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("plain"))), "x");
}

#ifdef Q_OS_UNIX
TEST_F(PositionFileTest, TheOldFileSurvivesAWriteThatFailsHalfway) {
    ASSERT_TRUE(writeAll(file, " 1500 \r\n 3000 \r\n"));
    bool written = true;
    {
        const FileSizeLimit limit(5); // the new content stops after " 450"
        written = writePositionFile(file, 4500.0f, 6000.0f);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(file), " 1500 \r\n 3000 \r\n");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("pult-coor.txt")});
}
#endif

TEST_F(PositionFileTest, AnUnwritableProgramFolderFallsBackToTheConfigFolder) {
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString config = dir.filePath(QStringLiteral("config/berlin-pult"));
    ASSERT_TRUE(QDir().mkpath(program));

    // A writable program folder holds the file, and the configuration folder is left alone.
    EXPECT_EQ(positionFilePathIn(program, config), program + QStringLiteral("/pult-coor.txt"));
    EXPECT_FALSE(QFileInfo::exists(config));
    EXPECT_EQ(entries().size(), 1); // the writability probe left nothing behind
    EXPECT_EQ(positionFilePathIn(program + QStringLiteral("/"), config),
              program + QStringLiteral("/pult-coor.txt"));

    // Folders nothing can be created in, even by root: a plain file, a path under a plain file.
    const QString plain = dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(writeAll(plain, "x"));
    for (const QString& unwritable : {plain, plain + QStringLiteral("/bin")}) {
        SCOPED_TRACE(unwritable.toStdString());
        const QString path = positionFilePathIn(unwritable, config);
        EXPECT_EQ(path, config + QStringLiteral("/pult-coor.txt"));
        EXPECT_TRUE(QFileInfo(config).isDir());
        // The file really is kept there.
        ASSERT_TRUE(writePositionFile(path, 1500.0f, 3000.0f));
        EXPECT_EQ(readPositionFile(path).left, 3000.0f);
        QDir(config).removeRecursively();
    }
}

#ifdef Q_OS_UNIX
TEST_F(PositionFileTest, APlaceSavedInAReadOnlyProgramFolderIsCarriedOver) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root can write into a read-only folder";
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString config = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(writePositionFile(program + QStringLiteral("/pult-coor.txt"), 1500.0f, 3000.0f));
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0555), 0);

    const QString path = positionFilePathIn(program, config);
    EXPECT_EQ(path, config + QStringLiteral("/pult-coor.txt"));
    EXPECT_EQ(readAll(path), " 1500 \r\n 3000 \r\n");
    // Once there, the configuration folder's own file wins.
    ASSERT_TRUE(writePositionFile(path, 4500.0f, 6000.0f));
    EXPECT_EQ(readPositionFile(positionFilePathIn(program, config)).top, 4500.0f);
    ::chmod(QFile::encodeName(program).constData(), 0755);
}
#endif

#ifdef Q_OS_UNIX
/// What stands at a path: "file", "link", "fifo", "socket", "device", "folder" or "none".
std::string kindAt(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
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

bool makeSocket(const QString& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(addr.sun_path, p.constData(), std::size_t(p.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

TEST_F(PositionFileTest, SavingNeverReplacesWhatIsNotTheUsersOwnFile) {
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString other = dir.filePath(QStringLiteral("other/settings.conf")); // another program's
    const QString mine = dir.filePath(QStringLiteral("mine/pult-coor.txt"));
    const QString programFile = program + QStringLiteral("/pult-coor.txt");
    const QString configFile = config + QStringLiteral("/pult-coor.txt");
    const bool root = ::geteuid() == 0;
    const auto link = [&](const QString& to) { return QFile::link(to, programFile); };
    const auto write = [](const QString& path, const QByteArray& bytes) {
        return QDir().mkpath(QFileInfo(path).path()) && writeAll(path, bytes);
    };
    const auto chownToNobody = [](const QString& path) {
        return ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
    };
    const struct {
        const char* name;
        std::function<bool()> make;
        const char* why; // nullptr: the file beside the program is taken
        bool needsRoot;
    } cases[] = {
        {"nothing there", [] { return true; }, nullptr, false},
        {"the user's own file", [&] { return write(programFile, "x"); }, nullptr, false},
        {"a link to a file of the user's own",
         [&] { return write(mine, " 1 \r\n 2 \r\n") && link(mine); }, nullptr, false},
        {"a link to another user's file",
         [&] { return write(other, "secret=1\n") && chownToNobody(other) && link(other); },
         "belongs to another user", true},
        {"another user's file",
         [&] { return write(programFile, " 1 \r\n 2 \r\n") && chownToNobody(programFile); },
         "belongs to another user", true},
        {"a read-only file",
         [&] {
             return write(programFile, " 1 \r\n 2 \r\n") &&
                    ::chmod(QFile::encodeName(programFile).constData(), 0444) == 0;
         },
         "is read-only", false},
        {"a link to a device", [&] { return link(QStringLiteral("/dev/null")); },
         "links to no plain file", false},
        {"a FIFO",
         [&] { return ::mkfifo(QFile::encodeName(programFile).constData(), 0600) == 0; },
         "is no plain file", false},
        {"a socket", [&] { return makeSocket(programFile); }, "is no plain file", false},
        {"a folder", [&] { return QDir().mkpath(programFile); }, "is no plain file", false},
        {"a link that leads nowhere", [&] { return link(dir.filePath(QStringLiteral("gone"))); },
         "is a link that leads nowhere", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue; // only root can give a file away
        for (const QString& d : {program, config, QFileInfo(other).path(), QFileInfo(mine).path()})
            QDir(d).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(program));
        ASSERT_TRUE(c.make());
        const std::string kindBefore = kindAt(programFile);
        const QByteArray otherBefore = readAll(other);

        QString why;
        const QString chosen = positionFilePathIn(program, config, &why);
        ASSERT_TRUE(writePositionFile(chosen, 1500.0f, 3000.0f));
        EXPECT_EQ(readPositionFile(chosen).left, 3000.0f);
        if (!c.why) {
            EXPECT_EQ(chosen, programFile);
            EXPECT_TRUE(why.isEmpty());
            continue;
        }
        EXPECT_EQ(chosen, configFile);
        EXPECT_TRUE(why.startsWith(QString::fromLatin1(c.why))) << why.toStdString();
        // What stood beside the program is as it was, and so is whatever it led to.
        EXPECT_EQ(kindAt(programFile), kindBefore);
        EXPECT_EQ(readAll(other), otherBefore);
        EXPECT_EQ(kindAt(QStringLiteral("/dev/null")), "device");
        // Saving straight onto it is refused too, should it have changed since start-up.
        if (kindBefore != "fifo") {
            EXPECT_FALSE(writePositionFile(programFile, 1500.0f, 3000.0f));
        }
        EXPECT_EQ(kindAt(programFile), kindBefore);
    }
    // A followed link stays a link; its target takes the place.
    QDir(program).removeRecursively();
    QDir(QFileInfo(mine).path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(program) && write(mine, "") && link(mine));
    ASSERT_TRUE(writePositionFile(positionFilePathIn(program, config), 4500.0f, 6000.0f));
    EXPECT_EQ(kindAt(programFile), "link");
    EXPECT_EQ(readAll(mine), " 4500 \r\n 6000 \r\n");
}
#endif

} // namespace
