// SPDX-License-Identifier: MIT
// Hotkeys through the core: a hotkey is a press of its button, typed only once the user has let
// go of the keys, and the window system's refusals are told to the user.
#include "BuiltinProfile.h"
#include "CoreHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using std::chrono::milliseconds;

// std::get throws when parseHotkey gives back anything but a Hotkey, so a misspelt text fails the
// test at once instead of leaving a button without its hotkey.
Hotkey key(const char* text) { return std::get<Hotkey>(parseHotkey(text)); }

/// The Berlin set with hotkeys on the Tegel contact, Tegel's two take-off buttons, the extra
/// row's first button, "PC" and the eastward view.
Profile withHotkeys() {
    // By button name these are Command26, Command13, Command16, Command47, Command32 and
    // Command42. The tests below press by hotkey text but read views and tooltips by these names,
    // so a change here has to be followed there.
    Profile p = builtinProfile();
    p.contacts[0].hotkey = key("Ctrl+Alt+T");
    p.airports[0].east.takeoffHotkey = key("Ctrl+Alt+KP_1");
    p.airports[0].west.takeoffHotkey = key("Ctrl+Alt+KP_2");
    p.extras[1].hotkey = key("Ctrl+Shift+F5");
    p.calibrateHotkey = key("Ctrl+Alt+P");
    p.eastHotkey = key("Super+0");
    return p;
}

const std::string kTegel = "Contact Tegel Tower on 124.52";

// Keeps the typed texts in the order they were sent and drops clicks and other operations. Cutting
// the six characters of "lines " leaves the repeat count on the end: "lines Hello x1" becomes
// "Hello x1".
std::vector<std::string> typed(const RecordingDesktop& d) {
    std::vector<std::string> lines;
    for (const std::string& op : d.ops)
        if (op.starts_with("lines "))
            lines.push_back(op.substr(6));
    return lines;
}

// Gives each test a fresh harness whose core has registered the six hotkeys during construction. A
// test that needs the registration to go wrong can't use it, because a refusal set afterwards
// comes too late; those tests build their own harness.
class HotkeyCore : public ::testing::Test {
protected:
    std::unique_ptr<CoreHarness> h;
    void SetUp() override {
        h = std::make_unique<CoreHarness>(withHotkeys());
        h->clock.settle();
    }
    PanelCore& core() { return *h->core; }
};

TEST(HotkeyCoreBuiltin, TheBerlinSetRegistersNoHotkeysAndSaysNothingOfThem) {
    CoreHarness h(builtinProfile());
    h.hotkeys.notHere = "no hotkeys here";
    EXPECT_TRUE(h.core->hotkeys().empty());
    EXPECT_TRUE(h.hotkeys.registrations.empty());
    EXPECT_EQ(h.core->message(), "");
    EXPECT_EQ(h.core->toolTip("Command32"), ""); // its own tooltip stands
}

TEST_F(HotkeyCore, EveryHotkeyOfTheProfileIsRegisteredForItsButton) {
    ASSERT_EQ(h->hotkeys.registrations.size(), 1u);
    std::vector<std::pair<std::string, std::string>> got;
    for (const HotkeyBinding& b : core().hotkeys())
        got.emplace_back(std::string(b.name), b.hotkey.text());
    // Sorted so that the order in which the core lists its bindings doesn't matter; the expected
    // list is already in name order.
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<std::string, std::string>> want{
        {"Command13", "Ctrl+Alt+KP_1"}, {"Command16", "Ctrl+Alt+KP_2"},
        {"Command26", "Ctrl+Alt+T"},    {"Command32", "Ctrl+Alt+P"},
        {"Command42", "Super+0"},       {"Command47", "Ctrl+Shift+F5"}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(h->hotkeys.registrations[0].size(), want.size());
    EXPECT_EQ(core().message(), "");
}

TEST_F(HotkeyCore, AHotkeyDoesWhatAPressOfItsButtonDoes) {
    // Sent, with its repeat count, when the check box is clear.
    ASSERT_TRUE(h->hotkeys.press("Ctrl+Alt+T"));
    ASSERT_TRUE(h->hotkeys.press("Ctrl+Shift+F5"));
    EXPECT_EQ(typed(h->desktop),
              (std::vector<std::string>{kTegel + " x1", "Contact Berlin approach on 119.62 !!! x10"}));
    // Shown in the title, not sent, when it is ticked.
    h->tick(true);
    // The two presses above are still recorded, and would make the check for nothing typed fail.
    h->desktop.ops.clear();
    ASSERT_TRUE(h->hotkeys.press("Ctrl+Alt+T"));
    EXPECT_EQ(h->view.title, kTegel);
    EXPECT_TRUE(typed(h->desktop).empty());
    // A direction button's hotkey shows its view.
    ASSERT_TRUE(h->hotkeys.press("Super+0"));
    EXPECT_EQ(h->shownView(), "0x");
}

TEST_F(HotkeyCore, AButtonOutOfViewTypesNothing) {
    ASSERT_TRUE(h->hotkeys.press("Super+0")); // the westward buttons go out of view
    ASSERT_FALSE(core().isShown("Command16"));
    // The hotkey stays registered while its button is hidden, so the press arrives and it is the
    // core that turns it down, naming the hotkey in its message.
    ASSERT_TRUE(h->hotkeys.press("Ctrl+Alt+KP_2"));
    EXPECT_TRUE(typed(h->desktop).empty());
    EXPECT_NE(core().message().find("Ctrl+Alt+KP_2"), std::string::npos) << core().message();
    // The one in view types, once its wind is known.
    core().weather[0] = {"260", "10", "1013"};
    // The take-off phrase needs a wind, and without one the press would type nothing even with the
    // button in view. Row 0 is Tegel's.
    ASSERT_TRUE(h->hotkeys.press("Ctrl+Alt+KP_1"));
    EXPECT_EQ(typed(h->desktop).size(), 1u);
}

TEST_F(HotkeyCore, NothingIsTypedUntilTheUserLetsGoOfTheKeys) {
    const auto pressedAt = h->clock.now();
    h->hotkeys.heldUntil = pressedAt + milliseconds(300);
    // Starts at the press, so if nothing is typed the comparison with the release 300 ms later
    // fails too.
    auto typedAt = pressedAt;
    h->desktop.onOp = [&](const std::string& op) {
        if (op.starts_with("lines "))
            typedAt = h->clock.now();
    };
    ASSERT_TRUE(h->hotkeys.press("Ctrl+Alt+T"));
    EXPECT_EQ(typed(h->desktop), std::vector<std::string>{kTegel + " x1"});
    EXPECT_GE(typedAt, h->hotkeys.heldUntil);
    // More than one query shows that the core asks repeatedly until the keys are up, rather than
    // once at the press.
    EXPECT_GT(h->hotkeys.heldQueries, 1);
}

TEST_F(HotkeyCore, KeysHeldTooLongTypeNothingAndTheUserIsToldWhy) {
    const auto pressedAt = h->clock.now();
    // An hour is far beyond the core's patience, so the wait ends by giving up and not by a
    // release.
    h->hotkeys.heldUntil = pressedAt + std::chrono::hours(1);
    ASSERT_TRUE(h->hotkeys.press("Ctrl+Alt+T"));
    EXPECT_TRUE(typed(h->desktop).empty());
    // The wait has to come before the click into the client, not just before the typing.
    EXPECT_TRUE(std::none_of(h->desktop.ops.begin(), h->desktop.ops.end(),
                             [](const std::string& op) { return op == "leftDown"; }))
        << "the pointer went to the client";
    // The core gives up after two seconds on the harness's clock; the further 100 ms leave room
    // for the last step between two queries.
    EXPECT_GE(h->clock.now() - pressedAt, milliseconds(2000));
    EXPECT_LT(h->clock.now() - pressedAt, milliseconds(2100));
    EXPECT_NE(core().message().find("Ctrl+Alt+T"), std::string::npos) << core().message();
    EXPECT_NE(core().message().find("still held"), std::string::npos) << core().message();
}

TEST_F(HotkeyCore, AHotkeyDuringADeliveryWaitsItsTurn) {
    bool once = false;
    h->desktop.onOp = [&](const std::string& op) {
        // The hotkey's own delivery clicks as well, so without the flag each click would press the
        // hotkey again.
        if (op == "leftDown" && !once) {
            once = true;
            h->hotkeys.press("Ctrl+Alt+T");
        }
    };
    core().click("Command27"); // Tempelhof, by mouse
    // The hotkey came at the click, before Tempelhof's line was typed. Handled on the spot, it
    // would have put Tegel's line first.
    EXPECT_EQ(typed(h->desktop),
              (std::vector<std::string>{"Contact Tempelhof Tower on 119.57 x1", kTegel + " x1"}));
}

TEST(HotkeyCoreRefused, HotkeysAnotherProgramHoldsAreNamedOnceAndTheOthersWork) {
    // The last argument sets up the fake hotkeys before the core registers, so the refusals are
    // met during construction.
    CoreHarness h(withHotkeys(), {}, {}, {}, [](RecordingHotkeys& k) {
        k.refuse = {"Ctrl+Alt+T", "Super+0"};
    });
    EXPECT_EQ(h.core->message(), "The hotkeys Ctrl+Alt+T and Super+0 are held by another "
                                 "program and do nothing here; the other hotkeys work.");
    EXPECT_EQ(h.core->heightState(), PanelCore::HeightState::Message);
    ASSERT_TRUE(h.hotkeys.press("Ctrl+Shift+F5"));
    EXPECT_EQ(typed(h.desktop).size(), 1u);
    // Registered again for a calibration: not said again.
    h.core->showMessage("");
    ASSERT_TRUE(h.hotkeys.press("Ctrl+Alt+P"));
    // Starting the calibration registers the whole set anew, and the same two hotkeys are refused
    // again, this time without a message about it.
    EXPECT_EQ(h.hotkeys.registrations.size(), 2u);
    EXPECT_EQ(h.core->message().find("another program"), std::string::npos) << h.core->message();
}

TEST(HotkeyCoreRefused, AHotkeyWithoutAKeyOnThisKeyboardIsSaidToHaveNone) {
    // One hotkey fails for each reason, so each gets its own clause in the singular, and the
    // closing words cover the four that are left.
    CoreHarness h(withHotkeys(), {}, {}, {}, [](RecordingHotkeys& k) {
        k.noKey = {"Ctrl+Alt+T"};
        k.refuse = {"Super+0"};
    });
    EXPECT_EQ(h.core->message(),
              "The hotkey Ctrl+Alt+T has no key on this keyboard and does nothing here; the "
              "hotkey Super+0 is held by another program and does nothing here; the other "
              "hotkeys work.");
}

TEST(HotkeyCoreRefused, HotkeysAllHeldByTheRunningPanelSayWhoAndNoneWork) {
    CoreHarness h(withHotkeys(), {}, {}, {}, [](RecordingHotkeys& k) {
        // All six are refused, so the message drops its ending about the other hotkeys. The
        // holder's name takes the place of "another program".
        k.refuse = {"Ctrl+Alt+T",    "Ctrl+Alt+KP_1", "Ctrl+Alt+KP_2",
                    "Ctrl+Shift+F5", "Ctrl+Alt+P",    "Super+0"};
        k.holder = "the Berlin Pult that runs already";
    });
    EXPECT_EQ(h.core->message(),
              "The hotkeys Ctrl+Alt+KP_1, Ctrl+Alt+KP_2, Ctrl+Alt+T, Ctrl+Shift+F5, Ctrl+Alt+P "
              "and Super+0 are held by the Berlin Pult that runs already and do nothing here.");
}

TEST(HotkeyCoreUnavailable, ADesktopWithoutHotkeysSaysSoWhenTheProfileAsks) {
    CoreHarness h(withHotkeys(), {}, {}, {},
                  [](RecordingHotkeys& k) { k.notHere = "Hotkeys work only on X11 or Windows."; });
    EXPECT_EQ(h.core->message(), "Hotkeys work only on X11 or Windows.");
    EXPECT_TRUE(h.hotkeys.registrations.empty());
}

TEST_F(HotkeyCore, ToolTipsEndWithTheHotkey) {
    // The newline in front requires the hotkey to stand on a last line of its own, below the
    // button's other text.
    const auto endsWith = [&](std::string_view control, const std::string& end) {
        const std::string tip = core().toolTip(control);
        return tip.size() > end.size() && tip.ends_with("\n" + end);
    };
    EXPECT_TRUE(endsWith("Command26", "Hotkey: Ctrl+Alt+T")) << core().toolTip("Command26");
    EXPECT_TRUE(core().toolTip("Command26").starts_with(kTegel));
    EXPECT_TRUE(endsWith("Command32", "Hotkey: Ctrl+Alt+P"));
    // Without a hotkey the core returns an empty tooltip for this button; with one it has to
    // supply the button's own text as well.
    EXPECT_TRUE(core().toolTip("Command32").starts_with("Auf Pro-Controller"));
    EXPECT_TRUE(endsWith("Command42", "Hotkey: Super+0"));
    EXPECT_TRUE(endsWith("Command13", "Hotkey: Ctrl+Alt+KP_1"));
    EXPECT_EQ(core().toolTip("Command43").find("Hotkey"), std::string::npos);
}

TEST_F(HotkeyCore, ACalibrationStartedByHotkeyEndsWithReturnTypedAnywhere) {
    ASSERT_TRUE(h->hotkeys.press("Ctrl+Alt+P"));
    ASSERT_EQ(h->hotkeys.registrations.size(), 2u);
    // Return is added after the profile's hotkeys for as long as the calibration runs. Don't use
    // this reference after the next press: that records another registration, which may move the
    // list it points into.
    const Hotkey& last = h->hotkeys.registrations.back().back();
    EXPECT_EQ(last.text(), "Return");
    h->desktop.cursor = {140, 712};
    ASSERT_TRUE(h->hotkeys.press("Return"));
    EXPECT_EQ(core().inputLinePos, (PixelPoint{140, 712}));
    ASSERT_EQ(h->hotkeys.registrations.size(), 3u);
    // The third registration is the profile's set without Return.
    EXPECT_EQ(h->hotkeys.registrations.back().size(), core().hotkeys().size());
    // Return is the client's again.
    EXPECT_FALSE(h->hotkeys.press("Return"));
}

TEST_F(HotkeyCore, TheHotkeysGoBackWhenThePanelEnds) {
    core().Form_Unload();
    // Counted while the harness still exists, so the release comes from Form_Unload and not from a
    // destructor.
    EXPECT_EQ(h->hotkeys.releases, 1);
}

} // namespace
