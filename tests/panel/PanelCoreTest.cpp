// SPDX-License-Identifier: MIT
// The panel's start-up, its heights and what a press does, driven through the core.
#include "BuiltinProfile.h"
#include "CoreHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class PanelCoreTest : public ::testing::Test {
protected:
    // Must stay the first member: the two references below bind to parts of it, and members are
    // initialised in the order of their declaration.
    CoreHarness h{builtinProfile()};
    PanelCore& core = *h.core;
    RecordingView& view = h.view;
};

TEST_F(PanelCoreTest, StartsCompactWithStartupCaptionAndEveryGridButton) {
    EXPECT_EQ(core.savedCaption, "Berlin Pult");
    EXPECT_EQ(view.title, "Aktive RWY's werden bestimmt durch Windrichtung inTegel ");
    EXPECT_EQ(view.clientHeight, kCompactHeightTwips);
    EXPECT_EQ(core.inputLinePos, (PixelPoint{20, 939}));
    // The view and the core each hold their own idea of what is shown; both are asked, so a
    // disagreement fails too.
    for (const ControlSpec& c : controlTable()) {
        if (c.grid) {
            EXPECT_TRUE(view.shown(c.name) && core.isShown(c.name)) << c.name;
        }
    }
    for (const char* l : {"Label3", "Label4", "Label5", "Label6", "Label7", "Label8"})
        EXPECT_FALSE(view.shown(l) || core.isShown(l)) << l;
    EXPECT_EQ(view.focus, "Command1");
    // Centred horizontally; vertically where a window of the design height would be.
    const WindowPlace w = view.place();
    const int frameExtra = view.frameExtraHeight;
    // Without a frame this would be (1280 - 397) / 2 = 441.5, which lround takes to 442. The
    // vertical sum uses the design height of 384 although the window has started compact.
    EXPECT_EQ(w.frame.x, int(std::lround((1280 - (397 + view.frameExtraWidth)) / 2.0)));
    EXPECT_EQ(w.frame.y, int(std::lround((1024 - (384 + frameExtra)) / 2.0)));
}

// The steps build on one another: each starts from the height the step before has left.
TEST_F(PanelCoreTest, HeightStates) {
    core.doubleClick("Label10");
    EXPECT_EQ(view.clientHeight, kExtraHeightTwips);
    core.click("Command48");
    EXPECT_EQ(view.clientHeight, kCompactHeightTwips);
    core.click("Command32");
    EXPECT_EQ(view.clientHeight, kMessageHeightTwips);
    EXPECT_EQ(view.title, "Aktive RWY's werden bestimmt durch Windrichtung inTegel ");
    // A message brings its line into view, but never hides the extra row.
    core.doubleClick("Label10");
    // The message height is less than the extra height set just before, so applying it here would
    // shrink the window.
    core.showMessage("something");
    EXPECT_EQ(view.clientHeight, kExtraHeightTwips);
}

TEST_F(PanelCoreTest, DisplayOnlyPressesShowThePhraseAndMoveTheFocus) {
    h.tick(true);
    // Direction, speed and QNH as text. Command10 reads entry 0 and Command20 entry 2, so the
    // differing values show which entry a phrase took.
    core.weather[0] = {"260", "10", "1013"};
    core.weather[2] = {"240", "15", "1012"};
    const struct {
        const char* button;
        const char* shows;
    } presses[] = {
        {"Command10", "Wind is 260° 10 kts, cleared to land RWY 26R"},
        {"Command20", "taxi to RWY 25L via taxiway E, cross RWY 25R, QNH 1012"},
        {"Command26", "Contact Tegel Tower on 124.52"},
        {"Command35", "! Test, please don't reply !"},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.button);
        // The focus is put on the pressed button first; otherwise it would already be on Command19
        // after the first round and the check would prove nothing.
        view.focus = p.button;
        core.click(p.button);
        EXPECT_EQ(view.title, p.shows);
        EXPECT_EQ(view.focus, "Command19");
    }
    // Weather is read at the press.
    core.weather[0] = {"080", "04", "1020"};
    core.click("Command10");
    EXPECT_EQ(view.title, "Wind is 080° 04 kts, cleared to land RWY 26R");

    // Command1 shows its phrase and keeps the focus.
    view.focus = "Command1";
    core.click("Command1");
    // rfind with position 0 can match at the start alone, so this tests the beginning of the
    // title.
    EXPECT_EQ(view.title.rfind("Vacate RWY to the right next taxiway, cross RWY 08R", 0), 0u);
    EXPECT_EQ(view.focus, "Command1");

    // The extra row shows nothing; only the focus moves.
    const std::string before = view.title;
    // The title still holds Command1's phrase, so a phrase from the extra row would show up as a
    // change.
    core.click("Command51");
    EXPECT_EQ(view.title, before);
    EXPECT_EQ(view.focus, "Command19");
    EXPECT_TRUE(h.desktop.ops.empty());
}

TEST_F(PanelCoreTest, EmptyWeatherLeavesGapsInThePhrase) {
    h.tick(true);
    // No weather has been set, so the three values are empty strings while the fixed text around
    // them stays, hence the two blanks before "kts".
    core.click("Command10");
    EXPECT_EQ(view.title, "Wind is °  kts, cleared to land RWY 26R");
}

TEST_F(PanelCoreTest, ControlsWithoutAHandlerDoNothing) {
    h.tick(true);
    const std::string before = view.title;
    // Both kinds of press are tried on each name; a name without a handler must be passed over
    // without an error.
    for (const char* name : {"Command19", "Check1", "Label2", "Nonesuch"}) {
        core.click(name);
        core.doubleClick(name);
    }
    EXPECT_EQ(view.title, before);
    EXPECT_EQ(view.clientHeight, kCompactHeightTwips);
    EXPECT_TRUE(h.desktop.ops.empty());
}

} // namespace
