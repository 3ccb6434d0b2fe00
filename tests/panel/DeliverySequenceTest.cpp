// SPDX-License-Identifier: MIT
// The delivery sequence and the calibration, driven through the core against a desktop that
// records what it is asked.
#include "BuiltinProfile.h"
#include "CoreHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Ops = std::vector<std::string>;

const char* const kTgl = "Contact Tegel Tower on 124.52";
const char* const kTof = "Contact Tempelhof Tower on 119.57";
const char* const kTms = "Set transponder to Mode <standby> !!!";

class DeliverySequence : public ::testing::Test {
protected:
    CoreHarness h{builtinProfile()};
    RecordingDesktop& desktop = h.desktop;
    PanelCore& core = *h.core;

    void SetUp() override {
        h.clock.advance(20); // Timer3's first tick
        desktop.ops.clear();
    }
    void press(std::string_view name) { core.click(name); }

    /// What one delivery of `phrase`, `repeat` times, asks of the desktop when the focus has
    /// left the panel at once and the pointer stood at `from`.
    static Ops oneDelivery(const std::string& phrase, int repeat, PixelPoint at = {20, 939},
                           PixelPoint from = {300, 40}) {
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
    long count(const std::string& what) const {
        return std::count(desktop.ops.begin(), desktop.ops.end(), what);
    }
};

TEST(DeliveryTimer, Timer3TicksOnceAfterStartUpAndOnceAfterEachClick) {
    CoreHarness h{builtinProfile()};
    EXPECT_FALSE(h.core->tickSeen);
    h.clock.advance(9);
    EXPECT_FALSE(h.core->tickSeen);
    h.clock.advance(1);
    EXPECT_TRUE(h.core->tickSeen);
    // The click waits one tick of ten milliseconds, while the window's events go on.
    const auto before = h.clock.now();
    h.core->click("Command26");
    EXPECT_EQ(h.clock.now() - before, std::chrono::milliseconds(10));
    EXPECT_TRUE(h.core->tickSeen);
}

TEST_F(DeliverySequence, ClicksTheInputLineTypesAndPutsThePointerBack) {
    press("Command26");
    EXPECT_EQ(desktop.ops, oneDelivery(kTgl, 1));
    EXPECT_EQ(desktop.cursor, (PixelPoint{300, 40}));
    EXPECT_EQ(core.savedCursorPos, (PixelPoint{300, 40}));
    EXPECT_EQ(h.view.focus, "Command19");
    EXPECT_FALSE(core.delivering());
}

TEST_F(DeliverySequence, TenTimesButtonsTypeTenLinesInOneBurstAfterOneClick) {
    press("Command46");
    EXPECT_EQ(desktop.ops, oneDelivery(kTms, 10));
    desktop.ops.clear();
    press("Command49");
    EXPECT_EQ(desktop.ops, oneDelivery(kTms, 1));
}

TEST_F(DeliverySequence, WithTheDisplayOnlyBoxTickedNothingReachesTheDesktop) {
    h.tick(true);
    press("Command26");
    press("Command47");
    EXPECT_TRUE(desktop.ops.empty());
}

TEST_F(DeliverySequence, TypesOnlyOnceTheFocusHasLeftThePanel) {
    desktop.focusStaysFor = 3;
    press("Command26");
    const Ops expectedStart{"hold",    "cursorPos", "setCursorPos 20,939", "leftDown",
                            "leftUp",  "focusIn",   "focusIn",             "focusIn",
                            "focusOut", "lines " + std::string(kTgl) + " x1"};
    ASSERT_GE(desktop.ops.size(), expectedStart.size());
    EXPECT_EQ(Ops(desktop.ops.begin(), desktop.ops.begin() + long(expectedStart.size())),
              expectedStart);
}

TEST_F(DeliverySequence, FocusOnItsWayToTheClickedWindowGetsNoKeysYet) {
    desktop.focusElsewhereFor = 2;
    press("Command26");
    const Ops expectedStart{"hold",     "cursorPos",      "setCursorPos 20,939",
                            "leftDown", "leftUp",         "focusOut",
                            "focusElsewhere", "focusOut", "focusElsewhere",
                            "focusOut", "lines " + std::string(kTgl) + " x1"};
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
            pressed = true;
            core.panelPressed();
            press("Command27");
        } else if (op == "leftUp") {
            desktop.focusStaysFor = 0; // the second click takes it
        }
    };
    press("Command26");
    EXPECT_EQ(count("leftDown"), 3); // twice for the first phrase, once for the second
    const auto tgl = std::find(desktop.ops.begin(), desktop.ops.end(), "lines " + std::string(kTgl) + " x1");
    const auto tof = std::find(desktop.ops.begin(), desktop.ops.end(), "lines " + std::string(kTof) + " x1");
    EXPECT_NE(tgl, desktop.ops.end());
    EXPECT_NE(tof, desktop.ops.end());
    EXPECT_LT(tgl, tof);
    EXPECT_TRUE(core.message().empty());
}

TEST_F(DeliverySequence, AFocusThatStaysInThePanelGetsNoKeysAndTheUserIsTold) {
    desktop.focusStaysFor = 1 << 30;
    const auto before = h.clock.now();
    press("Command26");
    // Given up after two seconds of the window's events going on, not at once, not never.
    EXPECT_GE(h.clock.now() - before, std::chrono::milliseconds(2000));
    EXPECT_LT(h.clock.now() - before, std::chrono::milliseconds(2100));
    EXPECT_EQ(std::count_if(desktop.ops.begin(), desktop.ops.end(),
                            [](const std::string& op) { return op.rfind("lines", 0) == 0; }),
              0);
    ASSERT_GE(desktop.ops.size(), 2u);
    EXPECT_EQ(Ops(desktop.ops.end() - 2, desktop.ops.end()), (Ops{"setCursorPos 300,40", "release"}));
    EXPECT_EQ(h.view.text("Label2"), "Nothing was typed: the input line did not take the keyboard "
                                     "focus (point at it again with PC).");
    EXPECT_EQ(core.heightState(), PanelCore::HeightState::Message);
    EXPECT_EQ(h.view.focus, "Command19");
    EXPECT_FALSE(core.delivering());
}

TEST_F(DeliverySequence, APressDuringADeliveryIsDeliveredAfterItInOrder) {
    // Two presses land while the first delivery waits for its click to take effect.
    bool pressed = false;
    desktop.onOp = [&](const std::string& op) {
        if (op == "leftUp" && !pressed) {
            pressed = true;
            h.clock.post([this] {
                press("Command27");
                press("Command46");
            });
        }
    };
    press("Command26");
    // Each later one starts from where the first put the pointer back, and returns there.
    EXPECT_EQ(desktop.ops, joined({oneDelivery(kTgl, 1), oneDelivery(kTof, 1), oneDelivery(kTms, 10)}));
    EXPECT_EQ(desktop.cursor, (PixelPoint{300, 40}));
    EXPECT_FALSE(core.delivering());
    EXPECT_EQ(h.view.focus, "Command19");
}

TEST_F(DeliverySequence, PressesHeldWhileTypingArePlayedOnThePanelButtonsUnderThemAfterwards) {
    const WindowPlace w = h.view.place();
    const ControlSpec* tof = findControl("Command27");
    const ControlSpec* grid = findControl("Command13"); // hidden below
    auto centre = [&](const ControlSpec* c) {
        return PixelPoint{w.client.x + twipsToPixels(c->rect.left + c->rect.width / 2),
                          w.client.y + twipsToPixels(c->rect.top + c->rect.height / 2)};
    };
    core.comb(); // the westward view: Command13 is not shown
    desktop.held = {centre(tof), {w.client.x - 50, w.client.y - 50}, centre(grid)};
    press("Command26");
    EXPECT_EQ(desktop.ops, joined({oneDelivery(kTgl, 1), oneDelivery(kTof, 1)}));
}

TEST_F(DeliverySequence, PressesHeldOnAScaledWindowFindTheButtonsWhereTheyAreDrawn) {
    // At 150 %, the window and its buttons are half as large again in the screen's pixels.
    h.view.scale = 1.5;
    h.view.setClientHeight(h.view.clientHeight);
    const WindowPlace w = h.view.place();
    auto centre = [&](const char* name) {
        const PixelRect r = controlPixels(findControl(name)->rect);
        return PixelPoint{w.client.x + int((r.x + r.width / 2.0) * 1.5),
                          w.client.y + int((r.y + r.height / 2.0) * 1.5)};
    };
    // The centre of "L" lies where "TOF" is at 100 %; "UNI" beyond the unscaled window.
    core.weather[0] = {"260", "10", "1013"};
    desktop.held = {centre("Command10"), centre("Command31")};
    press("Command26");
    EXPECT_EQ(desktop.ops,
              joined({oneDelivery(kTgl, 1),
                      oneDelivery("Wind is 260° 10 kts, cleared to land RWY 26R", 1),
                      oneDelivery("Radar service is terminated, no further ATC is available, "
                                  "switch to UNICOM and resume own navigation, bye",
                                  1)}));
}

TEST_F(DeliverySequence, APressByMouseWaitsForTheModifierKeysToBeLetGo) {
    // Ctrl held through the click would turn the phrase's Enter into Ctrl+Enter.
    struct Case {
        int heldMs;
        bool typed;
    };
    for (const Case c : {Case{0, true}, Case{300, true}, Case{2500, false}}) {
        SCOPED_TRACE(c.heldMs);
        desktop.ops.clear();
        core.showMessage("");
        const auto pressedAt = h.clock.now();
        h.hotkeys.heldUntil = pressedAt + std::chrono::milliseconds(c.heldMs);
        auto typedAt = pressedAt;
        desktop.onOp = [&](const std::string& op) {
            if (op == "leftDown")
                typedAt = h.clock.now();
        };
        press("Command26");
        if (c.typed) {
            EXPECT_EQ(desktop.ops, oneDelivery(kTgl, 1));
            EXPECT_GE(typedAt, h.hotkeys.heldUntil); // the pointer left only once they were
            EXPECT_TRUE(core.message().empty()) << core.message();
        } else {
            // Nothing: not even the pointer goes to the client.
            EXPECT_TRUE(desktop.ops.empty()) << desktop.ops.front();
            EXPECT_LT(h.clock.now() - pressedAt, std::chrono::milliseconds(2100));
            EXPECT_EQ(core.message(), "Nothing was typed: Ctrl, Alt, Shift or another modifier "
                                      "key was still held 2 s after the press. Let go of the "
                                      "keys and press the button again.");
        }
        h.clock.advance(c.heldMs);
    }
}

TEST_F(DeliverySequence, KeysAKilledPanelLeftHeldAreLetGoOfBeforeThePressWaitsForTheUsers) {
    // A Shift that a killed panel left down is let go of by nobody else: waited for, it would
    // make every press type nothing.
    h.hotkeys.heldUntil = h.clock.now() + std::chrono::hours(1);
    desktop.onReleaseGone = [&] { h.hotkeys.heldUntil = h.clock.now(); };
    press("Command26");
    EXPECT_EQ(desktop.ops, oneDelivery(kTgl, 1));
    EXPECT_TRUE(core.message().empty()) << core.message();
}

TEST_F(DeliverySequence, AUsersMoveDuringADeliveryIsKeptAndTheirNextPressIsTheOneMadeThere) {
    const WindowPlace w = h.view.place();
    auto centre = [&](const char* name) {
        const ControlSpec* c = findControl(name);
        return PixelPoint{w.client.x + twipsToPixels(c->rect.left + c->rect.width / 2),
                          w.client.y + twipsToPixels(c->rect.top + c->rect.height / 2)};
    };
    const PixelPoint tgl = centre("Command26"), tof = centre("Command27");
    const PixelPoint line{20, 939}, elsewhere{900, 600}; // another panel's button, say
    const auto moveOf = [](PixelPoint p) {
        return "setCursorPos " + std::to_string(p.x) + "," + std::to_string(p.y);
    };
    struct Case {
        const char* what;
        const char* movedAt;  ///< the desktop operation after which the user moves the pointer
        PixelPoint to;        ///< where to (nowhere: the user does not move)
        PixelPoint pressedAt; ///< where the user's press is held meanwhile
        Ops expected;
    };
    const Case cases[] = {
        {"moved on to TOF while the phrase is typed, pressed there",
         "leftUp",
         tof,
         tof,
         {"hold",
          "cursorPos",
          moveOf(line),
          "leftDown",
          "leftUp",
          "focusOut",
          "lines " + std::string(kTgl) + " x1",
          "waitProcessed",
          "pointerMoved",
          "release",
          "hold",
          "cursorPos",
          moveOf(line),
          "leftDown",
          "leftUp",
          "focusOut",
          "lines " + std::string(kTof) + " x1",
          "waitProcessed",
          moveOf(tof),
          "release"}},
        // The press lands on the input line, where the panel has the pointer; the user made
        // it where the pointer was when the panel took it.
        {"moved to TOF just as the panel took the pointer, pressed at once",
         "cursorPos",
         tof,
         line,
         {"hold",
          "cursorPos",
          "pointerMoved",
          "cursorPos",
          moveOf(line),
          "leftDown",
          "leftUp",
          "focusOut",
          "lines " + std::string(kTgl) + " x1",
          "waitProcessed",
          moveOf(tof),
          "release",
          "hold",
          "cursorPos",
          moveOf(line),
          "leftDown",
          "leftUp",
          "focusOut",
          "lines " + std::string(kTof) + " x1",
          "waitProcessed",
          moveOf(tof),
          "release"}},
        {"TGL pressed again without a move",
         nullptr,
         {},
         line,
         joined({oneDelivery(kTgl, 1, line, tgl), oneDelivery(kTgl, 1, line, tgl)})},
        {"moved to another panel just as the panel took the pointer, pressed there",
         "cursorPos",
         elsewhere,
         line,
         {"hold", "cursorPos", "pointerMoved", "cursorPos", moveOf(line), "leftDown", "leftUp",
          "focusOut", "lines " + std::string(kTgl) + " x1", "waitProcessed", moveOf(elsewhere),
          "release", "pass 900,600"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.ops.clear();
        desktop.cursor = tgl;
        bool moved = false;
        desktop.onOp = [&](const std::string& op) {
            if (c.movedAt && !moved && op == c.movedAt) {
                moved = true;
                desktop.cursor = c.to;
            }
            if (op == "hold" && desktop.held.empty() && desktop.ops.size() == 1)
                desktop.held = {c.pressedAt};
        };
        press("Command26");
        EXPECT_EQ(desktop.ops, c.expected);
        EXPECT_FALSE(core.delivering());
    }
}

TEST_F(DeliverySequence, KeysAndClicksReachingThePanelWhileItDeliversTakeNothing) {
    // Keys that reach the panel are swallowed, and the window is told that a click must not
    // take the keyboard from the client: from the click on the input line until its keys have
    // been read.
    std::vector<std::pair<bool, bool>> during;
    desktop.onOp = [&](const std::string& op) {
        if (op == "leftDown" || op.rfind("lines", 0) == 0 || op == "waitProcessed")
            during.emplace_back(core.keysSwallowed(), h.view.delivering);
    };
    EXPECT_FALSE(core.keysSwallowed());
    EXPECT_FALSE(h.view.delivering);
    press("Command26");
    EXPECT_EQ(during, (std::vector<std::pair<bool, bool>>(3, {true, true})));
    // Keys the window system hands to the panel a moment after they were typed press nothing
    // either; then the keyboard, and a click, work in the panel again.
    EXPECT_TRUE(core.keysSwallowed());
    h.clock.advance(99);
    EXPECT_TRUE(core.keysSwallowed());
    EXPECT_TRUE(h.view.delivering);
    h.clock.advance(1);
    EXPECT_FALSE(core.keysSwallowed());
    EXPECT_FALSE(h.view.delivering);
}

TEST_F(DeliverySequence, CalibrationTakesThePointerOnReturnAndTheNextDeliveryClicksThere) {
    press("Command32");
    EXPECT_EQ(h.view.text("Label2"), "Bitte Mouse auf Pro-Controller Eingabe Zeile (am Anfang) "
                                     "plazieren, dann RETURN drücken!");
    EXPECT_EQ(core.heightState(), PanelCore::HeightState::Message);
    EXPECT_EQ(h.view.clientHeight, kMessageHeightTwips);
    EXPECT_EQ(h.view.focus, "Command34");
    EXPECT_TRUE(desktop.ops.empty());

    desktop.cursor = {140, 712};
    press("Command34"); // Return on the focused button
    EXPECT_EQ(core.inputLinePos, (PixelPoint{140, 712}));
    EXPECT_EQ(core.cursorPos, (PixelPoint{140, 712}));
    EXPECT_TRUE(h.view.text("Label2").empty());
    EXPECT_EQ(core.heightState(), PanelCore::HeightState::Compact);

    desktop.cursor = {300, 40};
    desktop.ops.clear();
    press("Command27");
    EXPECT_EQ(desktop.ops, oneDelivery(kTof, 1, {140, 712}));
}

TEST_F(DeliverySequence, BackAfterPcHidesTheRequestButKeepsItAndTheInputLine) {
    press("Command32");
    press("Command48");
    EXPECT_EQ(core.heightState(), PanelCore::HeightState::Compact);
    EXPECT_FALSE(h.view.text("Label2").empty());
    EXPECT_EQ(core.inputLinePos, (PixelPoint{20, 939}));
}

TEST_F(DeliverySequence, WhatTheDesktopCannotTypeIsNotTypedAndTheUserIsTold) {
    // Another program has the display's turn: no click, no keys, the pointer back, and why.
    desktop.problemWhenHeld = "Nothing was typed: another panel is typing on this display.";
    press("Command26");
    EXPECT_EQ(desktop.ops, (Ops{"hold", "cursorPos", "release"}));
    EXPECT_EQ(core.message(), *desktop.problemWhenHeld);
    EXPECT_EQ(core.heightState(), PanelCore::HeightState::Message);
    EXPECT_EQ(h.view.focus, "Command19");

    // A text the desktop cannot type whole is typed not at all, and said.
    desktop.problemWhenHeld.reset();
    desktop.problemWhenTyped = "Nothing was typed: the phrase needs more keys than are free.";
    desktop.ops.clear();
    press("Command27");
    EXPECT_EQ(count("refused " + std::string(kTof) + " x1"), 1);
    EXPECT_EQ(core.message(), *desktop.problemWhenTyped);
    EXPECT_EQ(desktop.ops.back(), "release");
    EXPECT_FALSE(core.delivering());
}

TEST(NoDelivery, ADesktopThatCannotDeliverIsSaidAtStartAndAtEachPressAndPreviewsStillWork) {
    struct Preview final : Desktop {
        bool canDeliver() const override { return false; }
        PixelPoint cursorPos() override { return {}; }
        void setCursorPos(PixelPoint) override { ADD_FAILURE() << "moved the pointer"; }
        void leftDown() override { ADD_FAILURE() << "clicked"; }
        void leftUp() override {}
        void typeText(std::string_view) override { ADD_FAILURE() << "typed"; }
        void pressEnter() override {}
        void waitProcessed() override {}
        bool keyboardFocusIn(std::uintptr_t) override { return false; }
    } preview;
    ManualClock clock;
    RecordingView view;
    ScriptedMetarSource metar{clock};
    PanelCore core({view, clock, clock, metar, preview}, builtinProfile(), {}, {});
    core.Form_Load();
    // The panel says it where the user looks, from the start on.
    const std::string why = "Phrases cannot be typed into other windows on this desktop (that "
                            "needs X11 or Windows); previews in the title still work.";
    EXPECT_EQ(view.text("Label2"), why);
    EXPECT_EQ(core.heightState(), PanelCore::HeightState::Message);
    core.setHeightState(PanelCore::HeightState::Compact);
    view.texts.erase("Label2");

    core.click("Command26");
    EXPECT_EQ(view.text("Label2"), why); // and again at each press
    EXPECT_EQ(core.heightState(), PanelCore::HeightState::Message);
    core.click("Command46");
    EXPECT_EQ(view.focus, "Command19");
    EXPECT_FALSE(core.delivering());

    view.checked.insert("Check1");
    core.click("Command26");
    EXPECT_EQ(view.title, kTgl);
}

} // namespace
