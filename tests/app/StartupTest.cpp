// SPDX-License-Identifier: MIT
// The real program, started as a user starts it, with settings and surroundings it must refuse.
#include "LoopbackHttpServer.h"
#include "ProcessOutput.h"
#include "ProgramCopy.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the built program as a child process and judges it from outside, by exit code and standard
// error. The refusal tests pass tables of cases through runPult, which fills an Outcome, and
// ownLine picks out the single message to compare. They expect 2 for a bad option or setting and 1
// for no usable display; -1 means there was no normal exit. The last test starts its process
// itself, because there the program has to keep running while a loopback server records what it
// asks for.
struct Outcome {
    int exitCode = -1;
    QString err;
};

/// Runs the panel with `args` in `env`; it is expected to end by itself, quickly.
Outcome runPult(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PULT_BINARY), args);
    Outcome r;
    // This is also false when the program could not be started, so a wrong path gives the same
    // Outcome as a run that hangs: -1 and "did not end".
    if (!p.waitForFinished(20000)) {
        p.kill();
        // Waits for the killed process to be gone before `p` is destroyed.
        p.waitForFinished(5000);
        r.err = QStringLiteral("did not end");
        return r;
    }
    // exitCode() means something only after a normal exit. A crash becomes -1, which can match
    // neither the 1 nor the 2 the tests expect.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

/// The program's own message: the one line of standard error that starts with "pult: ".
QString ownLine(const QString& err) {
    const QStringList lines = err.split(u'\n');
    QStringList own;
    for (const QString& l : lines)
        if (l.startsWith(u"pult: "))
            own << l;
    // None or several such lines give an empty string, which fails the callers' comparisons. Lines
    // without the prefix, such as warnings from Qt, do no harm.
    return own.size() == 1 ? own.front() : QString();
}

QProcessEnvironment offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

TEST(Startup, AWeatherSettingThatCannotWorkIsRefusedWithItsReason) {
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--metar-url", "ftp://example.org/{icao}"}, "not an http or https address"},
        {{"--metar-url", "file:///tmp/{icao}"}, "not an http or https address"},
        {{"--metar-url", ""}, "the METAR address is empty"},
        {{"--metar-url", "http://exa mple.org/{icao}"}, "not a well-formed"},
        {{"--metar-url", "https://example.org/metar?ids=EDDB"}, "has no {icao}"},
        {{"--metar-timeout", "2147484"}, "from 1 to 3600"},
        {{"--metar-timeout", "0"}, "from 1 to 3600"},
        {{"--metar-timeout", "ten"}, "from 1 to 3600"},
        {{"--metar-timeout", "99999999999999999999"}, "from 1 to 3600"},
    };
    // Read and checked before the display: with none at all, the setting is still what is said.
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        noDisplay.remove(QString::fromLatin1(name));
    // Every case runs in both environments. Without a display the code must still be 2; a 1 would
    // mean that the display was tried before the setting was checked.
    for (const QProcessEnvironment& env : {offscreen(), noDisplay})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.args.join(u' ').toStdString());
            const Outcome r = runPult(c.args, env);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_TRUE(ownLine(r.err).contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        }
}

TEST(Startup, AnOptionThePanelDoesNotHaveIsRefused) {
    // "--metar-ur" is a prefix of a real option, so a parser that accepts abbreviations would fail
    // here.
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--metar-ur", "http://x/{icao}"}, "unknown option '--metar-ur'"},
        {{"--metar-url"}, "missing value after '--metar-url'"},
        {{"--print-profile=yes"}, "'--print-profile' takes no value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome r = runPult(c.args, offscreen());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(ownLine(r.err).contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
}

TEST(Startup, WithoutADisplayTheProgramSaysWhatIsMissing) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const struct {
        const char* name;
        const char* display; // nullptr: not set
        const char* platform;
    } cases[] = {
        {"nothing set", nullptr, nullptr},
        {"a display that does not answer", ":987", nullptr},
        {"X11 asked for, none there", ":987", "xcb"},
        {"Wayland asked for, none there", nullptr, "wayland"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that nothing one case sets is left for the next.
        QProcessEnvironment e = env;
        e.remove(QStringLiteral("DISPLAY"));
        if (c.display)
            e.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        if (c.platform)
            e.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        const Outcome r = runPult({}, e);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(ownLine(r.err).startsWith(u"pult: no display to show the panel on"))
            << r.err.toStdString();
    }
}

// The program is one file: a copy of it alone, in a folder of its own, fetches its weather.
TEST(Startup, ACopyOfTheProgramAloneFetchesItsWeather) {
    LoopbackHttpServer server;
    server.setResponse("/m?id=EDDB", {200, "METAR EDDB 211350Z 24015KT 9999 Q1012="});
    // Declared before the process, so it is removed only after the process object is gone. It
    // holds the copy and the settings folder.
    QTemporaryDir dir;
    const QString copy = copyProgram(QStringLiteral(PULT_BINARY), dir.path());
    ASSERT_FALSE(copy.isEmpty());
    QProcessEnvironment env = offscreen();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(copy, {QStringLiteral("--metar-url"), server.url(QStringLiteral("/m?id={icao}"))});
    // The first fetch, two seconds after the start, asks for every airport in turn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests().size() >= 3; }, 30000))
        << p.readAllStandardError().toStdString();
    // value() gives an empty entry when too few requests came, so a failed wait is reported here
    // instead of reading past the end. The address shows {icao} replaced by the airport code.
    EXPECT_EQ(server.requests().value(0), "/m?id=EDDT");
    EXPECT_EQ(server.requests().value(2), "/m?id=EDDB");
    EXPECT_EQ(p.state(), QProcess::Running);
    // The program has to turn this request into an ordinary end; on Unix, dying from the signal
    // would count as a crash exit.
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
}

} // namespace
