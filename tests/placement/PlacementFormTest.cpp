// SPDX-License-Identifier: MIT
// The window's place through real Form1 start-ups and closes, with the position file in a
// temporary folder. The offscreen platform here has two screens side by side (two-screens.json):
// 1280 x 1024 at (0, 0) and 1024 x 768 at (1280, 0).
#include "Form1.h"
#include "NullDesktop.h"
#include "PlacementTestSupport.h"
#include "PositionFormat.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Starts real forms on a position file in a temporary folder, moves and closes them, and checks
// where the next start puts the window. The file holds Top and then Left in twips, one to a line;
// at 15 twips a pixel, a Left of 22500 is pixel 1500, on the right-hand screen. A start reads the
// file when the form is constructed, and close() writes it, so a test has to write or choose its
// file before start() and close the form before looking at the result. Starting without a file
// gives the centred place that damaged or unusable positions are compared with.
class PlacementTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from `dir`, which must therefore stay declared before it.
    QString file = dir.filePath(QStringLiteral("pult-coor.txt"));
    NullDesktop desktop;
    MetarSettings metar{QStringLiteral("http://127.0.0.1:9/{icao}"), 1};

    // The off-screen cases and the place at Left 22500 are worked out for exactly this layout of
    // two screens.
    void SetUp() override { ASSERT_EQ(QGuiApplication::screens().size(), 2); }

    std::unique_ptr<Form1> start(const QString& commandLine = QString()) {
        auto form = std::make_unique<Form1>(desktop, metar, file, commandLine);
        form->show();
        return form;
    }
    void writeFile(const QByteArray& bytes) { ASSERT_TRUE(writeAll(file, bytes)); }
    QByteArray fileContent() const { return readAll(file); }
    /// Where start-up puts the window without a position file.
    QPoint centred() {
        // No test writes a file of this name, so this is always a start without one. The form is
        // never shown: its place is already set after construction.
        Form1 form(desktop, metar, dir.filePath(QStringLiteral("none.txt")), QString());
        // A QPoint takes Left first, while moveTwips() and the file take Top first.
        return {form.twipsLeft(), form.twipsTop()};
    }
};

TEST_F(PlacementTest, ClosingSavesThePlaceAndTheNextStartComesBackThere) {
    auto form = start();
    EXPECT_EQ(QPoint(form->twipsLeft(), form->twipsTop()), centred()); // first run: no file
    form->close();
    EXPECT_EQ(fileContent(), QByteArray::fromStdString(formatPositionFile(
                                 float(form->twipsTop()), float(form->twipsLeft()))));

    // An ordinary place, one partly off the top left corner with negative values, and one on the
    // second screen.
    for (const QPoint place : {QPoint(3000, 1500), QPoint(-300, -150), QPoint(22500, 1500)}) {
        SCOPED_TRACE(place.x());
        // The new form is built before the assignment destroys the old one, so the old one must
        // have saved through close() by now.
        form = start();
        form->moveTwips(place.y(), place.x());
        form->setHeightState(Form1::HeightState::Extra); // not saved
        form->close();
        form = start();
        EXPECT_EQ(form->twipsTop(), place.y());
        EXPECT_EQ(form->twipsLeft(), place.x());
        EXPECT_EQ(form->heightState(), Form1::HeightState::Compact);
        form->close();
    }
    EXPECT_EQ(fileContent(), " 1500 \r\n 22500 \r\n");
}

TEST_F(PlacementTest, ADamagedFileLeavesTheWindowWhereStartUpPutIt) {
    const QPoint c = centred();
    // The lines are used in order and reading stops at the first bad one: an unreadable Top leaves
    // both values alone even if a sound Left follows, while a sound Top still counts without a
    // Left. The binary case gives its length of 10 because its first byte is a zero, which would
    // end the string.
    const struct {
        QByteArray content;
        int top, left; // -1: as centred
    } cases[] = {
        {"abc\r\n 3000\r\n", -1, -1},
        {"\r\n 3000\r\n", -1, -1},
        {" 1500 \r\n", 1500, -1},          // moves vertically only
        {" 1500\r\nxyz\r\n", 1500, -1},
        {"1500\n3000", 1500, 3000},         // LF and no final line end
        {"\xEF\xBB\xBF 1500 \r\n 3000 \r\n", 1500, 3000},
        {QByteArray("\x00\x01\x89PNG\r\n\x1a\n", 10) + QByteArray(70000, '\xff'), -1, -1},
        {QByteArray(4 << 20, '1'), -1, -1},
    };
    for (const auto& k : cases) {
        // Cut to 20 bytes, since one of the contents is 4 MiB long.
        SCOPED_TRACE(k.content.left(20).toStdString());
        writeFile(k.content);
        auto form = start();
        EXPECT_EQ(form->twipsTop(), k.top < 0 ? c.y() : k.top);
        EXPECT_EQ(form->twipsLeft(), k.left < 0 ? c.x() : k.left);
    }
}

TEST_F(PlacementTest, AFolderInThePlaceOfTheFileIsLeftAlone) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pult-coor.txt")));
    auto form = start();
    EXPECT_EQ(QPoint(form->twipsLeft(), form->twipsTop()), centred());
    form->moveTwips(1500, 3000);
    form->close(); // the save fails silently
    EXPECT_TRUE(QFileInfo(file).isDir());
    // The folder is the one entry left, so the failed save left no temporary file behind either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(PlacementTest, AnUnwritablePlaceMeansNothingIsSaved) {
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The parent in this path is a plain file, so nothing can be created below it, whatever rights
    // the user has. It must be set before start(), which hands the path to the form.
    file = dir.filePath(QStringLiteral("plain/pult-coor.txt"));
    auto form = start();
    form->moveTwips(1500, 3000);
    form->close();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(plain.size(), 0);
}

#ifdef Q_OS_UNIX
TEST_F(PlacementTest, ASaveThatFailsHalfwayKeepsTheOldFile) {
    writeFile(" 1500 \r\n 3000 \r\n");
    auto form = start();
    form->moveTwips(4500, 6000);
    {
        // The limit lives in its own block so that it is lifted before the checks below, which may
        // print.
        const FileSizeLimit limit(5); // the new file breaks off after five bytes
        form->close();
    }

    EXPECT_EQ(fileContent(), " 1500 \r\n 3000 \r\n");
    form = start();
    EXPECT_EQ(form->twipsTop(), 1500);
    EXPECT_EQ(form->twipsLeft(), 3000);
}
#endif

TEST_F(PlacementTest, APlaceOffEveryScreenIsNotTaken) {
    const QPoint c = centred();
    // In pixels, a Top of 15000 is 1000: still on the left screen, which is 1024 high, but below
    // the right one, which ends at 768. So the same Top is taken at Left 3000 and refused at Left
    // 22500.
    const struct {
        QByteArray content;
        bool taken;
    } cases[] = {
        {" 1500\r\n 22500\r\n", true},     // on the right-hand screen
        {"-450\r\n-3000\r\n", true},       // partly off the top left corner, still in view
        {" 15000\r\n 3000\r\n", true},     // low on the tall left screen
        {" 15000\r\n 22500\r\n", false},   // below the shorter right screen
        {" 1500\r\n 36000\r\n", false},    // right of both
        {"-3000\r\n 3000\r\n", false},     // above both
        {" 1500\r\n-9000\r\n", false},     // left of both
        {" 100000\r\n", false},            // Top alone, far below
        {" 1e30\r\n-1e30\r\n", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.content.toStdString());
        writeFile(k.content);
        auto form = start();
        // A refused place leaves the window exactly centred, so any difference from the centre
        // means the file was followed.
        EXPECT_EQ(QPoint(form->twipsLeft(), form->twipsTop()) != c, k.taken);
    }
}

TEST_F(PlacementTest, ArgumentOneOverridesTheFile) {
    writeFile(" 1500 \r\n 3000 \r\n");
    auto form = start(QStringLiteral("1"));
    EXPECT_EQ(form->twipsTop(), 10290);
    EXPECT_EQ(form->twipsLeft(), 9210);
    // The argument has to be exactly "1": a leading space, a second digit or a sign makes it count
    // as no argument, and the file applies.
    for (const char* other : {"11", "2", " 1", "1 1", "", "-1"}) {
        SCOPED_TRACE(other);
        form = start(QString::fromLatin1(other));
        EXPECT_EQ(form->twipsTop(), 1500);
        EXPECT_EQ(form->twipsLeft(), 3000);
    }
}

TEST_F(PlacementTest, PresetsAndThePositionQuery) {
    auto form = start();
    QTest::mouseDClick(form->label("Label1"), Qt::LeftButton);
    EXPECT_EQ(form->twipsTop(), 10290);
    EXPECT_EQ(form->twipsLeft(), 9210);
    form->button("Command45")->click(); // out of view; reached through the keyboard focus
    // A positive number carries a space where a negative one has its minus, hence the two spaces
    // before 9210 and the single one before -30 below.
    EXPECT_EQ(form->windowTitle(), " 10290 /  9210");

    QTest::mouseDClick(form->label("Label9"), Qt::LeftButton);
    // This preset lies 2700 twips, or 180 pixels, below the other at the same Left.
    EXPECT_EQ(form->twipsTop(), 12990);
    EXPECT_EQ(form->twipsLeft(), 9210);

    form->moveTwips(-15, -30);
    form->button("Command45")->click();
    EXPECT_EQ(form->windowTitle(), "-15 / -30");
    form->close();
    EXPECT_EQ(fileContent(), "-15 \r\n-30 \r\n");
}

} // namespace
