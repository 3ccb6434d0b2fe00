// SPDX-License-Identifier: MIT
#include "ControlTable.h"
#include "QtForm.h"
#include "RecordingDesktop.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QHelpEvent>
#include <QToolTip>
#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Drives the panel's window with clicks and keys and compares its geometry, captions, focus and
// title with what the built-in profile calls for. GoogleTest builds a new fixture object for each
// test, so each starts with a form of its own. A press goes through the window to the core, and
// its effect is read back from the title, the focus or the core's state; tick(true) comes before
// presses whose phrase is to appear in the title. The last test uses a recording desktop instead,
// to see what is delivered.
class Form1Test : public ::testing::Test, protected QtForm<> {
protected:
    PanelCore& core() { return form->core(); }
    QPushButton* b(const char* name) { return form->button(name); }
    void tick(bool on) { form->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(on); }
};

struct Place {
    const char* name;
    int left, top, width, height; // twips
};

// Places as the panel's layout gives them, in twips.
const Place kPlaces[] = {
    {"Label1", 105, -20, 5475, 225},      {"Label10", 0, 0, 225, 225},
    {"Label9", 5565, 0, 435, 225},        {"Label2", 105, 945, 5790, 435},
    {"Label3", 315, 220, 3795, 225},      {"Label8", 0, 730, 3795, 225},
    {"Command26", 3780, 210, 540, 225},   {"Command31", 4410, 720, 540, 225},
    {"Command32", 5145, 210, 435, 280},   {"Command42", 5145, 510, 435, 210},
    {"Command43", 5145, 730, 435, 210},   {"Check1", 5670, 210, 225, 225},
    {"Command44", 5670, 490, 225, 450},   {"Command46", 105, 1470, 855, 330},
    {"Command47", 1050, 1470, 960, 330},  {"Command49", 2100, 1470, 855, 330},
    {"Command50", 3045, 1470, 855, 330},  {"Command51", 3990, 1470, 855, 330},
    {"Command48", 4935, 1470, 960, 330},  {"Text2", 105, 2415, 5685, 435},
    {"Text3", 105, 2940, 5685, 435},      {"Text1", 105, 3465, 1380, 285},
    {"Command19", 2415, 3780, 435, 225},  {"Command33", 105, 3990, 960, 330},
    {"Command35", 2415, 4095, 435, 330},  {"Command34", 105, 4410, 1380, 330},
    {"Command45", 105, 4830, 1800, 330},
};

// Converts at 15 twips to the pixel and rounds each of the four numbers by itself: Command32's
// height of 280 is 18.67 and becomes 19, Label1's top of -20 is -1.33 and becomes -1.
QRect px(int l, int t, int w, int h) {
    auto p = [](int v) { return int(std::lround(v / 15.0)); };
    return {p(l), p(t), p(w), p(h)};
}

TEST_F(Form1Test, ControlsSitAtTheirPlaces) {
    for (const Place& p : kPlaces) {
        SCOPED_TRACE(p.name);
        QWidget* w = form->control(p.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), px(p.left, p.top, p.width, p.height));
    }
    // The grid: five phrase columns of two sub-columns, one row per airport.
    const int rows[] = {210, 460, 720};
    const struct {
        const char* caption;
        int east, west;
        const char* names[6]; // 0x for EDDT, EDDI, EDDB, then 2x
    } columns[] = {
        {"X", 105, 420, {"Command21", "Command25", "Command22", "Command23", "Command24", "Command20"}},
        {"T", 840, 1155, {"Command13", "Command18", "Command17", "Command16", "Command15", "Command14"}},
        {"I", 1575, 1890, {"Command41", "Command40", "Command39", "Command38", "Command37", "Command36"}},
        {"L", 2310, 2625, {"Command7", "Command8", "Command9", "Command10", "Command11", "Command12"}},
        {"V", 3045, 3360, {"Command1", "Command3", "Command5", "Command2", "Command4", "Command6"}},
    };
    for (const auto& c : columns)
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(c.names[i]);
            QPushButton* button = b(c.names[i]);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), c.caption);
            // Indices 0 to 2 are the east sub-column and 3 to 5 the west, each from the top row
            // down. Command24 is index 4 of X: left 420, row 4 % 3 = 1 at 460, which puts it at
            // 28, 31 in pixels.
            EXPECT_EQ(button->geometry(), px(i < 3 ? c.east : c.west, rows[i % 3], 225, 225));
        }
}

TEST_F(Form1Test, CaptionsTooltipsAndLook) {
    EXPECT_EQ(b("Command34")->text(), QString::fromUtf8("Auslöse-Button"));
    EXPECT_EQ(b("Command45")->text(), "POS-Abfrage Button");
    EXPECT_EQ(b("Command32")->toolTip(), "Auf Pro-Controller Eingabezeile ausrichten");
    EXPECT_EQ(form->control("Check1")->toolTip(), "Text nicht senden, nur anzeigen (wenn Haken)");
    EXPECT_EQ(b("Command44")->toolTip(), "Alle RWY's zeigen");
    EXPECT_EQ(form->label("Label1")->text(),
              " Taxi      Take      ILS      Land    Vacate       Contact       Calibr");
    EXPECT_TRUE(form->label("Label1")->font().bold());
    EXPECT_EQ(form->label("Label2")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_TRUE(form->label("Label10")->text().isEmpty());
    // The built-in profile's captions and designators.
    EXPECT_EQ(b("Command26")->text(), "TGL");
    EXPECT_EQ(b("Command31")->text(), "UNI");
    EXPECT_EQ(b("Command47")->text(), "10 X CAPP");
    EXPECT_EQ(b("Command51")->text(), "Hi,online");
    EXPECT_EQ(form->label("Label3")->text(), "  08R         08R          08L          08L          08L");
    EXPECT_EQ(form->label("Label8")->text(), "  25L          25L          25L           25L          25L");
}

TEST_F(Form1Test, StartsCompactWithStartupCaptionAndEveryGridButton) {
    EXPECT_EQ(core().savedCaption, "Berlin Pult");
    EXPECT_EQ(form->windowTitle(), "Aktive RWY's werden bestimmt durch Windrichtung inTegel ");
    // The compact height ends with the grid: its last row starts at 720 twips and is 225 high, and
    // 945 / 15 is 63.
    EXPECT_EQ(form->size(), QSize(397, 63));
    EXPECT_EQ(core().inputLinePos, (PixelPoint{20, 939}));
    // Until the window is shown isVisible() is false for its children too, and the checks below
    // would tell nothing.
    form->show();
    for (const ControlSpec& c : controlTable()) {
        if (c.grid) {
            EXPECT_TRUE(form->control(c.name)->isVisible()) << c.name;
        }
    }
    for (const char* l : {"Label3", "Label4", "Label5", "Label6", "Label7", "Label8"})
        EXPECT_FALSE(form->label(l)->isVisible()) << l;
    // focusWidget() names the child that would get the focus, so the window need not be the active
    // one.
    EXPECT_EQ(form->focusWidget(), b("Command1"));
}

TEST_F(Form1Test, HeightStates) {
    form->show();
    QTest::mouseDClick(form->label("Label10"), Qt::LeftButton);
    // Room for the extra row, which ends at (1470 + 330) / 15 = 120.
    EXPECT_EQ(form->size(), QSize(397, 122));
    QTest::mouseClick(b("Command48"), Qt::LeftButton);
    EXPECT_EQ(form->size(), QSize(397, 63));
    core().setHeightState(PanelCore::HeightState::Message);
    // At 90 px the message label, which starts at 63, comes into view, while the extra row at 98
    // stays out of it.
    EXPECT_EQ(form->size(), QSize(397, 90));
    EXPECT_EQ(form->windowTitle(), "Aktive RWY's werden bestimmt durch Windrichtung inTegel ");
}

TEST_F(Form1Test, TheCornerSpotsTakeDoubleClicksOverTheirWholePlaces) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Every pixel of the two spots belongs to them, not to the header that runs beneath (their
    // bottom row, shared with the buttons below them, stays the buttons').
    for (const char* spot : {"Label10", "Label9"}) {
        // Label9 runs from 371 up to 400 px but the window is only 397 wide, so the place is first
        // cut to the window. The row taken off is 14, where the buttons begin.
        const QRect r = (form->label(spot)->geometry() & form->rect()).adjusted(0, 0, 0, -1);
        for (QPoint p : {r.center(), r.topLeft(), r.bottomRight(), QPoint(r.right(), r.top() + 5)})
            EXPECT_EQ(form->childAt(p), form->label(spot)) << spot << " at " << p.x() << "," << p.y();
    }
    // A double-click at a spot's centre goes down the window's own event path.
    const auto doubleClick = [&](const char* name) {
        // Sent to the window with a position, so that Qt itself finds the widget there. A click
        // sent straight to the label would arrive even if the header covered it.
        QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {},
                           form->label(name)->geometry().center());
    };
    // 100 px from the top is 1500 twips, which lets the check below see that Label10 changes the
    // height without moving the window.
    form->move(200, 100);
    doubleClick("Label10");
    EXPECT_EQ(core().heightState(), PanelCore::HeightState::Extra);
    EXPECT_EQ(core().twipsTop(), 1500); // not the header's preset
    doubleClick("Label9");
    EXPECT_EQ(core().twipsTop(), 12990);
    EXPECT_EQ(core().twipsLeft(), 9210);
    doubleClick("Label1");
    EXPECT_EQ(core().twipsTop(), 10290);
}

TEST_F(Form1Test, DisplayOnlyPressesShowThePhraseAndMoveTheFocus) {
    form->show();
    tick(true);
    // Each slot holds direction, speed and QNH for one airport row. Row 0 borrows its weather in
    // the built-in profile, yet a press reads slot 0 as it stands: the phrase below has its 260,
    // not the 240 of slot 2.
    core().weather[0] = {"260", "10", "1013"};
    core().weather[2] = {"240", "15", "1012"};

    QTest::mouseClick(b("Command10"), Qt::LeftButton);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Wind is 260° 10 kts, cleared to land RWY 26R"));
    // Command19 is the focus sink, where Return and Space do nothing, so a key typed after the
    // press does not press the same button again.
    EXPECT_EQ(form->focusWidget(), b("Command19"));

    QTest::mouseClick(b("Command20"), Qt::LeftButton);
    EXPECT_EQ(form->windowTitle(), "taxi to RWY 25L via taxiway E, cross RWY 25R, QNH 1012");

    // Weather is read at the press.
    core().weather[0] = {"080", "04", "1020"};
    QTest::mouseClick(b("Command10"), Qt::LeftButton);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Wind is 080° 04 kts, cleared to land RWY 26R"));

    // Command1 shows its phrase and keeps the focus.
    b("Command1")->setFocus();
    QTest::mouseClick(b("Command1"), Qt::LeftButton);
    EXPECT_TRUE(form->windowTitle().startsWith("Vacate RWY to the right next taxiway, cross RWY 08R"));
    EXPECT_EQ(form->focusWidget(), b("Command1"));

    // The extra row shows nothing; only the focus moves.
    core().setHeightState(PanelCore::HeightState::Extra);
    // The box is still ticked, so a grid phrase would change the title at this point.
    const QString before = form->windowTitle();
    QTest::mouseClick(b("Command51"), Qt::LeftButton);
    EXPECT_EQ(form->windowTitle(), before);
    EXPECT_EQ(form->focusWidget(), b("Command19"));
}

TEST_F(Form1Test, EmptyWeatherLeavesGapsInThePhrase) {
    form->show();
    tick(true);
    // No weather has been set, and the phrase is shown all the same, with direction and speed left
    // empty.
    QTest::mouseClick(b("Command10"), Qt::LeftButton);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Wind is °  kts, cleared to land RWY 26R"));
}

TEST_F(Form1Test, ReturnPressesTheFocusedButtonEvenOutOfView) {
    form->show();
    tick(true);
    b("Command35")->setFocus(); // in the lower area, never in view
    // Command35 stands at 4095 / 15 = 273 px, below even the 122 px of the Extra height, but the
    // key is sent to the widget itself.
    QTest::keyClick(b("Command35"), Qt::Key_Return);
    EXPECT_EQ(form->windowTitle(), "! Test, please don't reply !");

    // The form starts compact, so without this step the Compact result below would prove nothing.
    core().setHeightState(PanelCore::HeightState::Extra);
    b("Command48")->setFocus();
    QTest::keyClick(b("Command48"), Qt::Key_Return);
    EXPECT_EQ(core().heightState(), PanelCore::HeightState::Compact);

    // Return on the focus sink does nothing.
    core().setHeightState(PanelCore::HeightState::Extra);
    core().cursorwech();
    QTest::keyClick(b("Command19"), Qt::Key_Return);
    EXPECT_EQ(form->windowTitle(), "! Test, please don't reply !");
    EXPECT_EQ(core().heightState(), PanelCore::HeightState::Extra);
    EXPECT_EQ(form->focusWidget(), b("Command19"));
}

TEST_F(Form1Test, GridButtonsTakeClicksOverTheRunwayLabels) {
    form->show();
    for (const char* l : {"Label3", "Label6"})
        form->label(l)->show();
    for (const char* name : {"Command21", "Command23", "Command7", "Command2"}) {
        // The labels start hidden and overlap the buttons only once shown. Command7's centre is at
        // 161, 21 px, inside Label3, which covers 21 to 273 across and 15 to 29 down.
        QPushButton* button = b(name);
        EXPECT_EQ(form->childAt(button->geometry().center()), button) << name;
    }
}

TEST_F(Form1Test, ClosingUnloadsOnce) {
    // A count, not a flag, so that a second signal from the same close() would show.
    int unloads = 0;
    QObject::connect(form.get(), &Form1::unloaded, [&] { ++unloads; });
    form->show();
    form->close();
    EXPECT_EQ(unloads, 1);
}

} // namespace

namespace {

// What the window forwards while the core delivers: keys that reach the panel press nothing,
// presses on it are counted, and the core's own tooltip text is what the user reads.
TEST(Form1Forwarding, KeysDuringADeliveryPressNothingAndTooltipsComeFromTheCore) {
    QtForm<RecordingDesktop> window;
    Form1& form = *window.form;
    RecordingDesktop& desktop = window.desktop;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.button("Command27")->setFocus();
    bool typed = false;
    // Runs in the middle of the delivery, at the first recorded operation that begins with lines.
    // The flag is set before the keys are sent, so a delivery started by those keys could not
    // enter this branch again.
    desktop.onOp = [&](const std::string& op) {
        if (op.rfind("lines", 0) == 0 && !typed) {
            typed = true;
            QTest::keyClick(form.button("Command27"), Qt::Key_Space);
            QTest::keyClick(form.button("Command27"), Qt::Key_Return);
        }
    };
    form.button("Command26")->click();
    const auto lines = std::count_if(desktop.ops.begin(), desktop.ops.end(), [](const std::string& op) {
        return op.rfind("lines", 0) == 0;
    });
    // The one entry is Command26's own; a key that got through would have added another for
    // Command27.
    EXPECT_EQ(lines, 1);
    // Once the delivery is over, the keyboard presses buttons again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.core().keysSwallowed(); }, 5000));
    QTest::keyClick(form.button("Command19"), Qt::Key_Space); // the sink: nothing
    form.button("Command27")->setFocus();
    QTest::keyClick(form.button("Command27"), Qt::Key_Return);
    // Command26 and Command27 account for one entry each; a delivery set off by the sink would
    // make it three.
    EXPECT_EQ(std::count_if(desktop.ops.begin(), desktop.ops.end(),
                            [](const std::string& op) { return op.rfind("lines", 0) == 0; }),
              2);

    // The tooltip of a phrase button is the core's text, as plain text.
    form.core().weather[0] = {"240", "15", "1012"};
    EXPECT_EQ(form.core().toolTip("Command26"), "Contact Tegel Tower on 124.52");
    // The event carries the position both within the button and on the screen. sendEvent() returns
    // only after it has been handled, so the tooltip text can be read straight away.
    QHelpEvent help(QEvent::ToolTip, form.button("Command16")->rect().center(),
                    form.button("Command16")->mapToGlobal(form.button("Command16")->rect().center()));
    QApplication::sendEvent(form.button("Command16"), &help);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Wind is 240° 15 kts, cleared for take-off RWY 26L")))
        << QToolTip::text().toStdString();
}

} // namespace
