// SPDX-License-Identifier: MIT
// The delivery sequence and the calibration, against a desktop that records what it is asked.
#include "Form1.h"
#include "DesktopFactory.h"
#include "RecordingDesktop.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Ops = std::vector<std::string>;

// The phrases expected from Command26 (kTgl), Command27 (kTof) and the pair Command46 and
// Command49 (kTms). They are compared whole, so a changed wording shows up in these tests.
const char* const kTgl = "Contact Tegel Tower on 124.52";
const char* const kTof = "Contact Tempelhof Tower on 119.57";
const char* const kTms = "Set transponder to Mode <standby> !!!";

// Gives each test its own panel, folder and recording desktop. A test presses buttons and then
// compares `desktop.ops`, the list of requests in the order they came; a delivery runs inside
// click(), so the list can be read as soon as that returns. `form` is declared last and so
// destroyed first, while the desktop it uses still exists.
class DeliverySequence : public ::testing::Test {
protected:
    QTemporaryDir dir;
    RecordingDesktop desktop;
    std::unique_ptr<Form1> form;

    void SetUp() override {
        // The weather address is on the loopback interface, so no outside server is asked. The
        // coordinates path lies in a new, empty folder, so no position from an earlier run gets in
        // and the input line is expected at 20,939.
        form = std::make_unique<Form1>(desktop,
                                       MetarSettings{QStringLiteral("http://127.0.0.1:9/{icao}"), 1},
                                       dir.filePath(QStringLiteral("pult-coor.txt")), QString());
        form->show();
        // Drops whatever start-up asked of the desktop, so that a test sees only what its own
        // presses cause.
        desktop.ops.clear();
    }
    QPushButton* b(const char* name) { return form->button(name); }

    /// What one delivery of `phrase`, `repeat` times, asks of the desktop when the focus has
    /// left the panel at once and the pointer stood at `from`.
    static Ops oneDelivery(const std::string& phrase, int repeat, PixelPoint at = {20, 939},
                           PixelPoint from = {300, 40}) {
        // The order matters: the pointer is read before it is moved, the keys go out only after
        // the focus has left, and the pointer returns only after the typed text was processed. The
        // repeat count is part of a single entry, so kTgl once gives "lines Contact Tegel Tower on
        // 124.52 x1".
        return {"hold",
                "cursorPos",
                "setCursorPos " + std::to_string(at.x) + "," + std::to_string(at.y),
                "leftDown",
                "leftUp",
                "focusOut",
                "lines " + phrase + " x" + std::to_string(repeat),
                "waitProcessed",
                "setCursorPos " + std::to_string(from.x) + "," + std::to_string(from.y),
                "release"};
    }
    static Ops joined(std::initializer_list<Ops> parts) {
        Ops all;
        for (const Ops& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};

TEST_F(DeliverySequence, Timer3TicksOnceAfterStartUp) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->tickSeen; }, 5000));
    // A timer that kept repeating would still be active after its first tick.
    EXPECT_FALSE(form->Timer3.isActive());
}

TEST_F(DeliverySequence, ClicksTheInputLineTypesAndPutsThePointerBack) {
    b("Command26")->click();
    EXPECT_EQ(desktop.ops, oneDelivery(kTgl, 1));
    // The pointer went to 20,939 for the click and must end where it began.
    EXPECT_EQ(desktop.cursor, (PixelPoint{300, 40}));
    EXPECT_EQ(form->savedCursorPos, (PixelPoint{300, 40}));
    EXPECT_EQ(form->focusWidget(), b("Command19"));
    EXPECT_FALSE(form->delivering());
}

TEST_F(DeliverySequence, TenTimesButtonsTypeTenLinesInOneBurstAfterOneClick) {
    b("Command46")->click();
    // One entry with x10 and one click, not ten deliveries in a row.
    EXPECT_EQ(desktop.ops, oneDelivery(kTms, 10));
    desktop.ops.clear();
    b("Command49")->click();
    EXPECT_EQ(desktop.ops, oneDelivery(kTms, 1));
}

TEST_F(DeliverySequence, WithTheDisplayOnlyBoxTickedNothingReachesTheDesktop) {
    form->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
    b("Command26")->click();
    b("Command47")->click();
    // Not even "hold" is asked for: the preview leaves the desktop alone altogether.
    EXPECT_TRUE(desktop.ops.empty());
}

TEST_F(DeliverySequence, TypesOnlyOnceTheFocusHasLeftThePanel) {
    // The first three questions about the focus are answered "focusIn", so the fourth is the first
    // that lets the keys go.
    desktop.focusStaysFor = 3;
    b("Command26")->click();
    const Ops expectedStart{"hold",    "cursorPos", "setCursorPos 20,939", "leftDown",
                            "leftUp",  "focusIn",   "focusIn",             "focusIn",
                            "focusOut", "lines " + std::string(kTgl) + " x1"};
    // Stops the test before the iterators below could run past the end of a shorter list. Only the
    // start is compared, up to the typing.
    ASSERT_GE(desktop.ops.size(), expectedStart.size());
    EXPECT_EQ(Ops(desktop.ops.begin(), desktop.ops.begin() + long(expectedStart.size())),
              expectedStart);
}

TEST_F(DeliverySequence, FocusOnItsWayToTheClickedWindowGetsNoKeysYet) {
    // Leaving the panel is not enough. Twice the focus is out but in some other window, which
    // gives the pair "focusOut", "focusElsewhere"; only the third "focusOut", with nothing after
    // it, is followed by the keys.
    desktop.focusElsewhereFor = 2;
    b("Command26")->click();
    const Ops expectedStart{"hold",
                            "cursorPos",
                            "setCursorPos 20,939",
                            "leftDown",
                            "leftUp",
                            "focusOut",
                            "focusElsewhere",
                            "focusOut",
                            "focusElsewhere",
                            "focusOut",
                            "lines " + std::string(kTgl) + " x1"};
    ASSERT_GE(desktop.ops.size(), expectedStart.size());
    EXPECT_EQ(Ops(desktop.ops.begin(), desktop.ops.begin() + long(expectedStart.size())),
              expectedStart);
}

TEST_F(DeliverySequence, APressOnThePanelThatTakesTheFocusBackIsClickedAwayAndWaitsItsTurn) {
    // The user's press reaches the panel just after the click, and the focus comes back.
    desktop.focusStaysFor = 1 << 30;
    bool pressed = false;
    desktop.onOp = [&](const std::string& op) {
        if (op == "leftUp" && !pressed) {
            // Set before the click, so that a "leftUp" arising from it could not press the button
            // again.
            pressed = true;
            QTest::mouseClick(b("Command27"), Qt::LeftButton);
        } else if (op == "leftUp") {
            desktop.focusStaysFor = 0; // the second click takes it
        }
    };
    b("Command26")->click();
    const auto count = [&](const std::string& what) {
        return std::count(desktop.ops.begin(), desktop.ops.end(), what);
    };
    EXPECT_EQ(count("leftDown"), 3); // twice for the first phrase, once for the second
    const auto tgl =
        std::find(desktop.ops.begin(), desktop.ops.end(), "lines " + std::string(kTgl) + " x1");
    const auto tof =
        std::find(desktop.ops.begin(), desktop.ops.end(), "lines " + std::string(kTof) + " x1");
    // Both must be found before their order means anything: a missing second phrase would be
    // end(), and the comparison below would still hold.
    EXPECT_NE(tgl, desktop.ops.end());
    EXPECT_NE(tof, desktop.ops.end());
    EXPECT_LT(tgl, tof);
    // The second click succeeded, so no failure may be reported.
    EXPECT_TRUE(form->label("Label2")->text().isEmpty());
}

TEST_F(DeliverySequence, AFocusThatStaysInThePanelGetsNoKeysAndTheUserIsTold) {
    desktop.focusStaysFor = 1 << 30;
    b("Command26")->click();
    // rfind with position 0 tests for a prefix, so this counts typing of any phrase.
    EXPECT_EQ(std::count_if(desktop.ops.begin(), desktop.ops.end(),
                            [](const std::string& op) { return op.rfind("lines", 0) == 0; }),
              0);
    ASSERT_GE(desktop.ops.size(), 2u);
    // Giving up still puts the pointer back and ends the hold, in that order.
    EXPECT_EQ(Ops(desktop.ops.end() - 2, desktop.ops.end()),
              (Ops{"setCursorPos 300,40", "release"}));
    EXPECT_EQ(form->label("Label2")->text(),
              QStringLiteral("Nothing was typed: the input line did not take the keyboard focus "
                             "(point at it again with PC)."));
    EXPECT_EQ(form->heightState(), Form1::HeightState::Message);
    EXPECT_EQ(form->focusWidget(), b("Command19"));
    EXPECT_FALSE(form->delivering());
}

TEST_F(DeliverySequence, APressDuringADeliveryIsDeliveredAfterItInOrder) {
    // Two presses land while the first delivery waits for its click to take effect.
    bool pressed = false;
    desktop.onOp = [&](const std::string& op) {
        if (op == "leftUp" && !pressed) {
            pressed = true;
            // Posted to the event loop, so the presses arrive while the delivery is waiting and
            // not inside the "leftUp" call. They must then come out as whole sequences one after
            // the other, ten entries each and thirty in all, with none mixed into another.
            QTimer::singleShot(0, form.get(), [this] {
                b("Command27")->click();
                b("Command46")->click();
            });
        }
    };
    b("Command26")->click();
    // Each later one starts from where the first put the pointer back, and returns there.
    EXPECT_EQ(desktop.ops,
              joined({oneDelivery(kTgl, 1), oneDelivery(kTof, 1), oneDelivery(kTms, 10)}));
    EXPECT_EQ(desktop.cursor, (PixelPoint{300, 40}));
    EXPECT_FALSE(form->delivering());
    EXPECT_EQ(form->focusWidget(), b("Command19"));
}

TEST_F(DeliverySequence, PressesHeldWhileTypingArePlayedOnThePanelButtonsUnderThemAfterwards) {
    // Held presses are kept in screen coordinates, so the button's centre is converted from its
    // own.
    const QPoint tof = b("Command27")->mapToGlobal(b("Command27")->rect().center());
    // Up and to the left of the panel, where it has no button. This press must lead to nothing,
    // which is why only two deliveries are expected.
    const QPoint outside = form->mapToGlobal(QPoint(-50, -50));
    desktop.held = {{tof.x(), tof.y()}, {outside.x(), outside.y()}};
    b("Command26")->click();
    EXPECT_EQ(desktop.ops, joined({oneDelivery(kTgl, 1), oneDelivery(kTof, 1)}));
}

TEST_F(DeliverySequence, KeysReachingThePanelWhileItDeliversPressNothing) {
    // Puts the focus where Space would normally press a button, so that the keys below would start
    // a second delivery if the panel took them.
    b("Command27")->setFocus();
    bool typed = false;
    desktop.onOp = [&](const std::string& op) {
        if (op.rfind("lines", 0) == 0 && !typed) {
            typed = true;
            QTest::keyClick(b("Command27"), Qt::Key_Space);
            QTest::keyClick(b("Command27"), Qt::Key_Return);
        }
    };
    b("Command26")->click();
    EXPECT_EQ(desktop.ops, oneDelivery(kTgl, 1));
}

TEST_F(DeliverySequence, CalibrationTakesThePointerOnReturnAndTheNextDeliveryClicksThere) {
    b("Command32")->click();
    EXPECT_EQ(form->label("Label2")->text(),
              QString::fromUtf8("Bitte Mouse auf Pro-Controller Eingabe Zeile (am Anfang) "
                                "plazieren, dann RETURN drücken!"));
    EXPECT_EQ(form->heightState(), Form1::HeightState::Message);
    // The focus moves to Command34 so that the Return key presses it, without the mouse having to
    // leave the input line.
    EXPECT_EQ(form->focusWidget(), b("Command34"));
    // Asking for the position does not read the pointer yet; that happens on Return.
    EXPECT_TRUE(desktop.ops.empty());

    // Stands for the user pointing at the input line.
    desktop.cursor = {140, 712};
    QTest::keyClick(b("Command34"), Qt::Key_Return); // the user presses Return
    EXPECT_EQ(form->inputLinePos, (PixelPoint{140, 712}));
    EXPECT_EQ(form->cursorPos, (PixelPoint{140, 712}));
    EXPECT_TRUE(form->label("Label2")->text().isEmpty());
    EXPECT_EQ(form->heightState(), Form1::HeightState::Compact);

    // Moved away again, so that the place clicked (140,712) and the place returned to (300,40) can
    // be told apart.
    desktop.cursor = {300, 40};
    desktop.ops.clear();
    b("Command27")->click();
    EXPECT_EQ(desktop.ops, oneDelivery(kTof, 1, {140, 712}));
}

TEST_F(DeliverySequence, BackAfterPcHidesTheRequestButKeepsItAndTheInputLine) {
    b("Command32")->click();
    b("Command48")->click();
    EXPECT_EQ(form->heightState(), Form1::HeightState::Compact);
    // Only the height changes; the text stays in the label.
    EXPECT_FALSE(form->label("Label2")->text().isEmpty());
    // Without a Return no position was taken, so the one from start-up still holds.
    EXPECT_EQ(form->inputLinePos, (PixelPoint{20, 939}));
}

} // namespace

namespace {

TEST(DesktopFactory, WithoutX11OrWindowsTheStandInSaysSoOnceAndPressesStillEndAtTheSink) {
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Desktop> desktop = createDesktop(); // the tests run on the offscreen platform
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(desktop->canDeliver());
    // Compares the whole output, so a second copy of the message would fail too.
    EXPECT_EQ(said, "pult: delivery needs X11 or Windows; phrases can only be previewed here\n");

    QTemporaryDir dir;
    ::testing::internal::CaptureStderr();
    // Built after a new capture has begun, so the check further down shows that neither the panel
    // nor its presses write the message again.
    Form1 form(*desktop, MetarSettings{QStringLiteral("http://127.0.0.1:9/{icao}"), 1},
               dir.filePath(QStringLiteral("pult-coor.txt")), QString());
    form.show();
    // The panel says it where the user looks, from the start on.
    const QString why = QStringLiteral("Phrases cannot be typed into other windows on this desktop "
                                       "(that needs X11 or Windows); previews in the title still "
                                       "work.");
    EXPECT_EQ(form.label("Label2")->text(), why);
    EXPECT_EQ(form.heightState(), Form1::HeightState::Message);
    EXPECT_TRUE(form.label("Label2")->isVisible());
    // Clears away the notice from start-up; otherwise the checks after the press would pass on
    // what was already there.
    form.setHeightState(Form1::HeightState::Compact);
    form.label("Label2")->clear();

    form.button("Command26")->click();
    EXPECT_EQ(form.label("Label2")->text(), why); // and again at each press
    EXPECT_EQ(form.heightState(), Form1::HeightState::Message);
    form.button("Command46")->click();
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("delivery needs"), std::string::npos);
    EXPECT_EQ(form.focusWidget(), form.button("Command19"));
    // A press that cannot be delivered must not leave the panel marked as busy.
    EXPECT_FALSE(form.delivering());

    // Previews keep working.
    form.findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
    form.button("Command26")->click();
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8(kTgl));
}

} // namespace
