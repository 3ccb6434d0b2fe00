// SPDX-License-Identifier: MIT
// The Debian package as a user meets it: unpacked with dpkg-deb, checked with the tools Debian
// and the desktops use, and the unpacked panel run as an unprivileged user on a private X server.
#include "LoopbackHttpServer.h"
#include "XSession.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <pwd.h>
#include <unistd.h>

#ifndef PULT_DEB_DIR
#error "PULT_DEB_DIR must name the folder the package was built into"
#endif

// Readable failures: a QString is printed as its text.
void PrintTo(const QString& s, std::ostream* os) {
    *os << s.toStdString();
}

namespace {

// Both values are string literals passed in by the build. The application id is the stem of the
// desktop entry, the metainfo file and the icon, so the tests build those paths from it instead of
// spelling them out.
const QString kId = QStringLiteral(PULT_APP_ID);
const QString kVersion = QStringLiteral(PULT_VERSION);

// The exit code stays at -1 unless the program ended by itself, so a check against 0 also fails
// for one that crashed, overran or could not be started.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

/// Runs a program to its end, within the time given; a program that overruns is killed.
Result run(const QString& program, const QStringList& args, int timeoutMs = 30000,
           const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Result r;
    // This is also false when the program could not be started, so a missing tool ends here too,
    // with the same message and the exit code still at -1.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // The killed process is waited for, so that the QProcess is not destroyed while it still
        // runs; the wait is bounded to three seconds.
        p.waitForFinished(3000);
        r.err = program + QStringLiteral(" did not finish in time");
        return r;
    }
    // After a crash QProcess has no meaningful exit code, so -1 stands in for it.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err += QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A file that cannot be opened reads as empty text, the same as an empty file; a comparison with
// expected text then fails without a separate check.
QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Unpacks through the gzip program and returns empty bytes when it fails or overruns, so a missing
// file later shows up as an empty version.
QByteArray gunzip(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    return p.waitForFinished(30000) && p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

// Returns the first group of the first match, or an empty string without a match. Patterns need
// exactly that group, and ^ and $ match at each line, so "^Icon=(.*)$" takes one line out of a
// whole file.
QString capture(const QString& text, const QString& pattern) {
    return QRegularExpression(pattern, QRegularExpression::MultilineOption).match(text).captured(1);
}

/// The long options a text names, "--metar-url" and the like.
QSet<QString> longOptions(const QString& text) {
    QSet<QString> found;
    // The lookbehind refuses dashes that continue a word or a longer dash run, and the last
    // character must be a letter: "--metar-url=X" gives "--metar-url". The set drops repeats, so
    // help and manual page can be compared by name alone.
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*[a-z]"));
    for (auto it = option.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(0));
    return found;
}

// For programs that must answer without a desktop. The fixed locale keeps messages of the tools
// untranslated and their output in UTF-8, which is how run() decodes it.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

/// Closes a window the way its close button does: the window manager's delete request.
bool askToClose(const QString& display, const QString& window) {
    Display* dpy = XOpenDisplay(display.toLatin1().constData());
    if (!dpy)
        return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    // The window id arrives as decimal text; toULong reads base ten and gives 0 for text that is
    // no number.
    ev.xclient.window = window.toULong();
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server hands the event to the client that created the window,
    // which is the panel itself, so this works without a window manager. The status tells that the
    // event was sent, not that the window closed; the caller has to wait for the process to end.
    const Status sent = XSendEvent(dpy, ev.xclient.window, False, NoEventMask, &ev);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return sent != 0;
}

// The package is unpacked once for the whole suite, and the tests share the tree. Each test that
// writes uses its own name beside it in the temporary folder (changelog, home, fetch), so the
// unpacked root stays as the package made it.
class Package : public ::testing::Test {
  protected:
    static inline QTemporaryDir* dir = nullptr;
    // An empty setupError means that deb and root are usable.
    static inline QString deb, root, setupError;

    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        setupError = unpack();
    }
    static void TearDownTestSuite() { delete dir; }

    // Returns the reason for a failure, or an empty string. QTemporaryDir makes its folder
    // accessible to its owner alone, so the permissions of the unpacked root are copied onto it at
    // the end; without that the user nobody could not reach the panel inside. The copy has to
    // follow the unpacking, which creates root.
    static QString unpack() {
        const QStringList debs =
            QDir(QStringLiteral(PULT_DEB_DIR)).entryList({QStringLiteral("*.deb")}, QDir::Files);
        // A second package left in the folder would make it unclear which one is tested, so the
        // message lists what was found.
        if (debs.size() != 1)
            return QStringLiteral("expected one package in " PULT_DEB_DIR ", found: ") +
                   debs.join(u' ');
        deb = QDir(QStringLiteral(PULT_DEB_DIR)).filePath(debs.first());
        root = dir->filePath(QStringLiteral("root"));
        if (const Result r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root});
            r.exitCode != 0)
            return QStringLiteral("dpkg-deb -x failed: ") + r.err;
        // Every user may look into the unpacked tree, as into /usr; nobody may write there.
        QFile::setPermissions(dir->path(), QFile::permissions(root));
        return {};
    }

    // A fatal failure here keeps the test body from running, so each test reports the unpacking
    // error instead of failing on absent files.
    void SetUp() override {
        if (!setupError.isEmpty())
            GTEST_FAIL() << setupError.toStdString();
    }

    static QString installed(const QString& relative) { return root + u'/' + relative; }
    static QString pult() { return installed(QStringLiteral("usr/bin/pult")); }
    // Asks the package file itself, not the unpacked tree, which has no control data. A failed
    // query gives an empty string.
    static QString field(const QString& name) {
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, name}).out.trimmed();
    }
};

TEST_F(Package, IsNamedForDebianAndTakesItsDependenciesFromTheLinkedLibraries) {
    const QString arch =
        run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).out.trimmed();
    // The architecture is that of the machine running the test, so the package must have been
    // built for it. On amd64, version 1.0 would have to be berlin-pult_1.0_amd64.deb.
    EXPECT_EQ(QFileInfo(deb).fileName(),
              QStringLiteral("berlin-pult_%1_%2.deb").arg(kVersion, arch));
    EXPECT_EQ(field(QStringLiteral("Package")), QStringLiteral("berlin-pult"));
    EXPECT_EQ(field(QStringLiteral("Architecture")), arch);
    // dpkg-shlibdeps names the libraries' packages with the least version the binary needs.
    const QString depends = field(QStringLiteral("Depends"));
    // The open "(>= " requires a least version for the first three libraries; libxtst6 may stand
    // with or without one.
    for (const char* lib : {"libc6 (>= ", "libqt6widgets6 (>= ", "libcurl4 (>= ", "libxtst6"})
        EXPECT_TRUE(depends.contains(QLatin1String(lib)))
            << lib << " missing in: " << depends.toStdString();
}

TEST_F(Package, TellsOneVersionEverywhere) {
    // Without a display the program must still answer and exit with 0, so the option has to be
    // handled before a window is needed.
    const Result version = run(pult(), {QStringLiteral("--version")}, 30000, withoutDisplay());
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("berlin-pult ") + kVersion);

    // dpkg-parsechangelog reads the changelog as Debian's tools do; it wants a plain file.
    const QString changelog = dir->filePath(QStringLiteral("changelog"));
    QFile plain(changelog);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write(gunzip(installed(QStringLiteral("usr/share/doc/berlin-pult/changelog.gz"))));
    // Closing writes the buffered text out; dpkg-parsechangelog, a separate process, reads the
    // file just below.
    plain.close();
    const QString metainfo =
        readText(installed(QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(kId)));
    // Each place is paired with a name so that a mismatch tells where it is. capture() takes the
    // first match, so the newest release has to stand first in the metainfo file. A source that
    // cannot be read yields an empty string and fails the comparison.
    const struct {
        const char* where;
        QString says;
    } sources[] = {
        {"package", field(QStringLiteral("Version"))},
        {"changelog",
         run(QStringLiteral("dpkg-parsechangelog"),
             {QStringLiteral("-l"), changelog, QStringLiteral("-S"), QStringLiteral("Version")})
             .out.trimmed()},
        {"metainfo, newest release",
         capture(metainfo, QStringLiteral("<release version=\"([^\"]+)\""))},
        {"manual page", capture(QString::fromUtf8(gunzip(
                                    installed(QStringLiteral("usr/share/man/man1/pult.1.gz")))),
                                QStringLiteral("^\\.TH .*\"berlin-pult ([^\"]+)\""))},
    };
    for (const auto& s : sources)
        EXPECT_EQ(s.says, kVersion) << s.where;
}

TEST_F(Package, MenuEntryAndMetadataValidateAndLeadToInstalledFiles) {
    const QString desktop = installed(QStringLiteral("usr/share/applications/%1.desktop").arg(kId));
    const Result entry = run(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_EQ(entry.exitCode, 0) << entry.out.toStdString() << entry.err.toStdString();
    // The validator can print hints and still exit with 0, so its output has to be empty as well.
    EXPECT_EQ(entry.out + entry.err, QString()) << "hints count too";

    // The whole unpacked tree is checked, so that metadata and desktop entry are seen together;
    // without the network the result does not depend on outside servers.
    const Result meta = run(QStringLiteral("appstreamcli"),
                            {QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                             QStringLiteral("--strict"), root});
    EXPECT_EQ(meta.exitCode, 0) << meta.out.toStdString() << meta.err.toStdString();

    // What the entry and the metadata name must be there, under the one application id.
    const QString text = readText(desktop);
    // The pattern stops at the first blank, so "Exec=pult %U" would give "pult".
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("usr/bin/") +
                                    capture(text, QStringLiteral("^Exec=(\\S+)"))))
                    .isExecutable());
    // The icon is a bare name looked up in the icon theme, not a path, so the SVG in the hicolor
    // folder has to carry the same name.
    EXPECT_EQ(capture(text, QStringLiteral("^Icon=(.*)$")), kId);
    EXPECT_TRUE(QFile::exists(
        installed(QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg").arg(kId))));
    EXPECT_EQ(capture(text, QStringLiteral("^Terminal=(.*)$")), QStringLiteral("false"));
    // Splitting at the semicolons makes "Utility" match as a whole entry, not as part of a longer
    // category name.
    EXPECT_TRUE(
        capture(text, QStringLiteral("^Categories=(.*)$")).split(u';').contains(u"Utility"));
    const QString metainfo =
        readText(installed(QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(kId)));
    EXPECT_EQ(capture(metainfo, QStringLiteral("<id>([^<]+)</id>")), kId);
    EXPECT_EQ(capture(metainfo, QStringLiteral("<launchable type=\"desktop-id\">([^<]+)<")),
              kId + QStringLiteral(".desktop"));
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("usr/bin/") +
                                    capture(metainfo, QStringLiteral("<binary>([^<]+)</binary>"))))
                    .isExecutable());
    // The blank after "<screenshot" keeps the enclosing "<screenshots>" tag from satisfying the
    // check.
    for (const char* part :
         {"<summary>", "<description>", "<screenshot ", "<content_rating type=\"oars-"})
        EXPECT_TRUE(metainfo.contains(QLatin1String(part))) << part;
}

TEST_F(Package, ManualPageRendersCleanlyAndNamesExactlyTheProgramsOptions) {
    const QString page = installed(QStringLiteral("usr/share/man/man1/pult.1.gz"));
    QProcessEnvironment env = withoutDisplay();
    // A fixed width keeps the rendered line breaks the same whatever terminal the test runs in.
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    const Result man = run(QStringLiteral("man"),
                           {QStringLiteral("--warnings"), QStringLiteral("-l"), page}, 30000, env);
    EXPECT_EQ(man.exitCode, 0);
    EXPECT_EQ(man.err, QString()) << "groff warnings";
    // The line breaks on both sides require the heading alone on its line; the word in running
    // text does not count.
    for (const char* section : {"NAME", "SYNOPSIS", "OPTIONS", "FILES", "EXIT STATUS"})
        EXPECT_TRUE(man.out.contains(QStringLiteral("\n") + QLatin1String(section) + u'\n'))
            << section;
    EXPECT_TRUE(man.out.contains(QStringLiteral("berlin-pult/pult-coor.txt")));

    // Both ways: each option the program has is described under OPTIONS, and the page names no
    // option the program lacks.
    const Result help = run(pult(), {QStringLiteral("--help")}, 30000, withoutDisplay());
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    const QSet<QString> programs = longOptions(help.out);
    // Guards the comparison below: were no options found in the help, the first loop would pass
    // without checking anything.
    ASSERT_TRUE(programs.contains(QStringLiteral("--metar-url"))) << help.out.toStdString();
    // Takes the text from the OPTIONS heading up to the next line that starts with a capital
    // letter. Section headings begin in the first column while their text is indented, so the
    // match ends at the next heading.
    const QSet<QString> described =
        longOptions(capture(man.out, QStringLiteral("^OPTIONS\\n((?:(?!^[A-Z])[\\s\\S])*)")));
    for (const QString& o : programs)
        EXPECT_TRUE(described.contains(o)) << "not under OPTIONS: " << o.toStdString();
    // The whole page is searched here, not just OPTIONS, so an option mentioned in another section
    // must exist too.
    for (const QString& o : longOptions(man.out))
        EXPECT_TRUE(programs.contains(o)) << "the program has no " << o.toStdString();
}

TEST_F(Package, LintianFindsNoErrorAndTheReadmeExplainsEveryWarning) {
    const Result lint =
        run(QStringLiteral("lintian"), {QStringLiteral("--no-tag-display-limit"), deb}, 240000,
            withoutDisplay());
    // An overrun leaves no output, and the loop below would then find nothing to object to; run()
    // marks that case with this message.
    ASSERT_FALSE(lint.err.contains(QStringLiteral("did not finish"))) << lint.err.toStdString();
    const QString readme = readText(QStringLiteral(PULT_SOURCE_DIR "/README.md"));
    // The section runs to the next line starting with "## ". Subsections with "### " stay inside
    // it, since their third character is no blank.
    const QString packaging =
        capture(readme, QStringLiteral("(^## Packaging.*\\n(?:(?!^## )[\\s\\S])*)"));
    ASSERT_FALSE(packaging.isEmpty()) << "README.md has no Packaging section";
    // A line "W: berlin-pult: some-tag usr/bin/x" gives "W" and "some-tag"; lines of other
    // severities do not match.
    static const QRegularExpression tag(QStringLiteral("^([EW]): berlin-pult[^:]*: (\\S+)"),
                                        QRegularExpression::MultilineOption);
    for (auto it = tag.globalMatch(lint.out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_NE(m.captured(1), QStringLiteral("E")) << m.captured(0).toStdString();
        EXPECT_TRUE(packaging.contains(m.captured(2)))
            << "the README's Packaging section does not explain " << m.captured(0).toStdString();
    }
    EXPECT_EQ(lint.exitCode, 0) << lint.out.toStdString() << lint.err.toStdString();
}

// Root may write anywhere, so only an unprivileged user shows where the installed panel keeps
// its place: /usr/bin is not theirs, their configuration folder is.
TEST_F(Package, InstalledPanelKeepsItsPlaceInTheUsersConfigurationFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to start the panel as the user nobody";
    // The record belongs to the C library: it is not freed, and a later getpwnam or getpwuid call
    // may overwrite it. It is still read near the end of this test.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const QString home = dir->filePath(QStringLiteral("home"));
    const QString config = home + QStringLiteral("/config");
    const QString runtime = home + QStringLiteral("/runtime");
    // The folders are made by root, so each is handed to nobody on its own; chown does not reach
    // into subfolders.
    for (const QString& d : {home, config, runtime}) {
        ASSERT_TRUE(QDir().mkpath(d));
        ASSERT_EQ(::chown(d.toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    // The runtime folder must be accessible to its owner alone, as the XDG base directory rules
    // demand.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    XSession x;
    QString error;
    // With no window manager nothing moves or frames the window, so its geometry is the place the
    // panel chose itself.
    ASSERT_TRUE(x.start(1280, 1024, /*windowManager=*/false, &error)) << error.toStdString();

    // One run of the panel as nobody: up with a title that matches, then closed as by its close
    // button. Returns the panel's place on the screen while it was up.
    auto runPanel = [&](const QString& title, const QStringList& args) -> QPoint {
        // setpriv drops the user, group and supplementary groups, then becomes env, which sets the
        // folders and becomes the panel. All three are one process in turn, so the state and exit
        // code seen below are the panel's own.
        QStringList command = {
            QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
            QStringLiteral("--clear-groups"), QStringLiteral("env"), QStringLiteral("HOME=") + home,
            QStringLiteral("XDG_CONFIG_HOME=") + config,
            QStringLiteral("XDG_RUNTIME_DIR=") + runtime, pult(),
            // a closed port on loopback: no weather, and no traffic off the machine
            QStringLiteral("--metar-url"), QStringLiteral("http://127.0.0.1:9/{icao}")};
        QProcess& panel = x.spawn(QStringLiteral("setpriv"), command + args);
        QString window;
        const bool up = XSession::waitFor(
            [&] {
                // Titles are matched as a pattern, and windows up to 100 pixels wide are passed
                // over.
                for (const QString& w : x.windows(title))
                    if (x.geometry(w).width() > 100)
                        window = w;
                // A panel that has already ended stops the wait as well, so a failed start is
                // reported at once and not after thirty seconds.
                return !window.isEmpty() || panel.state() == QProcess::NotRunning;
            },
            30000);
        if (!up || window.isEmpty()) {
            ADD_FAILURE() << "the installed panel did not come up titled " << title.toStdString();
            return {};
        }
        // The place has to be read before the close request, while the window still exists.
        const QPoint place = x.geometry(window).topLeft();
        EXPECT_TRUE(askToClose(x.display(), window));
        EXPECT_TRUE(XSession::waitFor([&] { return panel.state() == QProcess::NotRunning; }, 30000))
            << "the panel did not end when asked to close";
        // A crash would also end the process, so the end must be an orderly one with code 0.
        EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(panel.exitCode(), 0);
        return place;
    };

    // "1" puts the panel at its preset place, Top 10290, Left 9210 twips; closing saves it.
    const QPoint preset = runPanel(QStringLiteral("Berlin Pult|Aktive RWY"), {QStringLiteral("1")});
    // One pixel is 15 twips: Left 9210 gives x = 614 and Top 10290 gives y = 686. QPoint takes
    // Left first, while the saved file has Top on its first line.
    EXPECT_EQ(preset, QPoint(9210 / 15, 10290 / 15));
    const QString folder = config + QStringLiteral("/berlin-pult/");
    // The comparison is exact: each number stands between blanks and each line ends in CR LF.
    EXPECT_EQ(readText(folder + QStringLiteral("pult-coor.txt")),
              QStringLiteral(" 10290 \r\n 9210 \r\n"));
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("pult-coor.txt")).ownerId(), nobody->pw_uid);
    EXPECT_FALSE(QFile::exists(installed(QStringLiteral("usr/bin/pult-coor.txt"))));

    // The user's own profile sits beside it: the built-in one with a title of their own.
    const Result builtin =
        run(pult(), {QStringLiteral("--print-profile")}, 30000, withoutDisplay());
    ASSERT_EQ(builtin.exitCode, 0) << builtin.err.toStdString();
    QString own = builtin.out;
    // Both keys are changed, caption and startup_caption, so the title is the user's own from the
    // start. "\1" puts the optional prefix back and is empty for the plain key.
    own.replace(QRegularExpression(QStringLiteral("^(startup_)?caption = \"[^\"]*\""),
                                   QRegularExpression::MultilineOption),
                QStringLiteral("\\1caption = \"Eigenes Pult\""));
    // The folder exists because the first run saved the panel's place in it; opening a file would
    // not create it.
    QFile profile(folder + QStringLiteral("profile.toml"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(own.toUtf8());
    profile.close();

    // The next start, without "1", reads both: its own title, at the saved place.
    EXPECT_EQ(runPanel(QStringLiteral("^Eigenes Pult$"), {}), preset);
}

} // namespace

// The installed panel is one program: it fetches with nothing beside it, and the package holds
// no part loaded at run time.
TEST_F(Package, InstalledPanelFetchesOnItsOwn) {
    const Result contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
    ASSERT_EQ(contents.exitCode, 0) << contents.err.toStdString();
    // This searches the text of the whole listing, so a path with ".so" anywhere in it fails, not
    // just a library's.
    EXPECT_FALSE(contents.out.contains(QStringLiteral(".so"))) << contents.out.toStdString();

    // The panel is pointed at a server on this machine, so its request can be seen here without
    // reaching a real weather service.
    LoopbackHttpServer service;
    XSession x;
    QString error;
    ASSERT_TRUE(x.start(1280, 1024, /*windowManager=*/false, &error)) << error.toStdString();
    // A configuration folder of its own: no profile of this machine's user changes the stations.
    QProcess& panel = x.spawn(QStringLiteral("env"),
                              {QStringLiteral("XDG_CONFIG_HOME=") + dir->filePath(QStringLiteral("fetch")),
                               pult(), QStringLiteral("--metar-url"),
                               service.url(QStringLiteral("/metar/{icao}"))});
    EXPECT_TRUE(XSession::waitFor(
        [&] { return !service.requests().isEmpty() || panel.state() == QProcess::NotRunning; },
        30000));
    // The wait also ends when the panel exits early; this stops the test before front() is called
    // on an empty list.
    ASSERT_FALSE(service.requests().isEmpty()) << "no request reached the service";
    // The {icao} part of the address has been replaced by a station code, and the first station
    // asked for is EDDT.
    EXPECT_EQ(service.requests().front(), QByteArray("/metar/EDDT"));
}
