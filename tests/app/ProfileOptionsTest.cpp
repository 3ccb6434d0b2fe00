// SPDX-License-Identifier: MIT
// The profile options of the real program: --print-profile, --check-profile and --profile, run
// without any display.
#include "BuiltinProfile.h"
#include "ProcessOutput.h"
#include "ProfileReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#ifndef PULT_BINARY
#error "PULT_BINARY must name the panel's executable"
#endif

namespace {

using Outcome = ProgramOutcome;

class ProfileOptions : public ::testing::Test {
protected:
    // Each test gets its own folder, removed with the fixture. It holds the test's files and the
    // program's configuration folder.
    QTemporaryDir dir;

    /// Runs the program with no display at all: asking for a window would make it fail.
    Outcome run(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(withoutDisplay(dir.filePath(QStringLiteral("config"))));
        return runToEnd(p, QStringLiteral(PULT_BINARY), args, 30000);
    }
    QString file(const QString& name, const QByteArray& content) {
        return writeFileFor(dir.filePath(name), content);
    }
    static bool hasLine(const QByteArray& text, const QString& line) {
        return text.split('\n').contains(line.toUtf8());
    }
    static QByteArray builtin() {
        return QByteArray(builtinProfileText().data(), qsizetype(builtinProfileText().size()));
    }
};

TEST_F(ProfileOptions, PrintedProfileReadsBackAsTheBuiltInOneWithEveryKeyExplained) {
    const Outcome r = run({QStringLiteral("--print-profile")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const ProfileReadResult back = readProfile(r.out.toStdString());
    ASSERT_TRUE(back.profile);
    EXPECT_TRUE(*back.profile == builtinProfile());
    // Every key carries its comment, so the user knows what each one does.
    const QRegularExpression keyLine(QStringLiteral(R"(^\s*[a-z_]+\s*=)"));
    // Counted because the loop alone would also pass on output without a single key line.
    int keys = 0;
    for (const QByteArray& line : r.out.split('\n'))
        if (keyLine.match(QString::fromUtf8(line)).hasMatch()) {
            ++keys;
            EXPECT_TRUE(line.contains(" # ")) << line.toStdString();
        }
    EXPECT_GE(keys, 80);
}

TEST_F(ProfileOptions, CheckProfileSaysOkOrPrintsEveryErrorWithItsPlace) {
    const QString good = file(QStringLiteral("good.toml"), builtin());
    Outcome r = run({QStringLiteral("--check-profile"), good});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, (good + ": ok\n").toUtf8());

    // A warning is said at its place, and the profile is still good.
    QByteArray console = builtin();
    console.insert(console.indexOf("\n[[contact]]") + 1, "[hotkey]\ntest = \"Ctrl+Alt+F2\"\n\n");
    const QString warned = file(QStringLiteral("warned.toml"), console);
    r = run({QStringLiteral("--check-profile"), warned});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, (warned + ": ok\n").toUtf8());
    EXPECT_TRUE(r.err.startsWith((warned + ":").toUtf8()) &&
                r.err.contains(": warning: 'test' Ctrl+Alt+F2 never reaches the panel on Linux"))
        << r.err.toStdString();

    QByteArray broken = builtin();
    broken.replace("repeat = 10 ", "repeat = 12 ");
    broken.replace("icao = \"EDDI\"", "icao = \"Tempelhof\"");
    // The address is checked as the fetch will take it.
    broken.replace("url = \"https://", "url = \"ftp://");
    const QString bad = file(QStringLiteral("bad.toml"), broken);
    r = run({QStringLiteral("--check-profile=") + bad});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4) << r.err.toStdString();
    EXPECT_TRUE(lines[0].endsWith(":17:7: the METAR address \"ftp://aviationweather.gov/api/data/"
                                  "metar?ids={icao}\" is not an http or https address"))
        << lines[0].toStdString();
    const QRegularExpression place(QStringLiteral("^%1:(\\d+):(\\d+): ").arg(QRegularExpression::escape(bad)));
    for (const QByteArray& line : lines)
        EXPECT_TRUE(place.match(QString::fromUtf8(line)).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines[1].contains("'icao' must be four capital letters or digits"));
    EXPECT_TRUE(lines[2].contains("'repeat' must be a whole number from 1 to 10"));
}

TEST_F(ProfileOptions, RefusesWhatIsNoProfileFileWithoutWaitingOnIt) {
    const QString fifo = dir.filePath(QStringLiteral("fifo.toml"));
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // program that simply opened it would run into the time limit of run().
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Valid TOML, a caption and one long comment, so that the size is the only reason to refuse
    // it. The caption line takes it just over 1 MiB.
    const QString huge = file(QStringLiteral("huge.toml"),
                              "caption = \"x\"\n" + QByteArray(1024 * 1024, '#') + "\n");
    // The two bytes are Latin-1 letters and not valid UTF-8. Thirteen characters come before the
    // first of them, hence column 14 in the expected message.
    const QString latin1 = file(QStringLiteral("latin1.toml"), "caption = \"Gr\xfc\xdf\"\n");
    const struct {
        QString path;
        const char* message;
    } cases[] = {
        {dir.path(), ": is a folder, not a profile file"},
        {fifo, ": is not a regular file"},
        {huge, ": is larger than 1 MiB"},
        {latin1, ":1:14: the file is not UTF-8 text"},
        {dir.filePath(QStringLiteral("missing.toml")), ": cannot be opened: No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const Outcome r = run({QStringLiteral("--check-profile"), c.path});
        EXPECT_EQ(r.exitCode, 2);
        // Only the start is compared, as the system's text for a missing file may go on after "No
        // such file".
        EXPECT_TRUE(r.err.startsWith((c.path + QString::fromUtf8(c.message)).toUtf8()))
            << r.err.toStdString();
    }
}

TEST_F(ProfileOptions, ABadProfileEndsTheProgramBeforeAnyWindow) {
    // The configuration folder's profile.toml is read when no --profile is given...
    QByteArray broken = builtin();
    broken.replace("caption = \"Berlin Pult\"", "title = \"Berlin Pult\"");
    const QString inConfig =
        file(QStringLiteral("config/berlin-pult/profile.toml"), broken);
    Outcome r = run({});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(hasLine(r.err, inConfig + ":11:1: unknown key 'title'")) << r.err.toStdString();
    EXPECT_TRUE(hasLine(r.err, inConfig + ":16:1: missing key 'caption', which goes above the "
                                         "first table heading"))
        << r.err.toStdString();

    // ...and --profile comes first.
    const QString given = file(QStringLiteral("given.toml"), "caption = 1\n");
    r = run({QStringLiteral("--profile"), given});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(hasLine(r.err, given + ":1:11: 'caption' must be a text in quotes"))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(inConfig.toUtf8()));
}

} // namespace
