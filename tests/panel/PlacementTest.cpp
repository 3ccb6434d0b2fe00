// SPDX-License-Identifier: MIT
// The window's place through the core's start-ups and closes, with the position file in a
// temporary folder. The window system here has two screens side by side: 1280 x 1024 at (0, 0)
// and 1024 x 768 at (1280, 0).
#include "BuiltinProfile.h"
#include "CoreHarness.h"
#include "FileSizeLimit.h"
#include "PositionFormat.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF pairs that the tests compare. A file that cannot be opened reads as
// empty, so absence is tested with fs::exists instead.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Place {
    // Left comes first here, but the position file holds Top first: Place{22500, 1500} is stored
    // as 1500 and then 22500.
    int left, top; // twips
    bool operator==(const Place&) const = default;
};

// googletest finds this by its name and prints places readably in failure messages.
void PrintTo(const Place& p, std::ostream* os) { *os << "Left " << p.left << ", Top " << p.top; }

class Placement : public ::testing::Test {
protected:
    TempFolder dir{"pult-placement-"};
    fs::path file = dir.path() / "pult-coor.txt";

    /// A start of the panel with the position file at `file`.
    std::unique_ptr<CoreHarness> start(const std::string& commandLine = {}) const {
        return startWith(file, commandLine);
    }
    static std::unique_ptr<CoreHarness> startWith(const fs::path& path,
                                                  const std::string& commandLine = {}) {
        return std::make_unique<CoreHarness>(
            builtinProfile(), PositionFileSetup{utf8Path(path), utf8Path(path), {}}, commandLine,
            [](RecordingView& v) {
                v.screens = {{0, 0, 1280, 1024}, {1280, 0, 1024, 768}};
                v.screen = v.screens[0];
            });
    }
    static Place placeOf(const CoreHarness& h) { return {h.core->twipsLeft(), h.core->twipsTop()}; }
    /// The user moves the window there (twips, on the pixel grid).
    static void moveTo(CoreHarness& h, Place p) { h.view.moveFrameTo(p.left / 15, p.top / 15); }
    void writeFile(const std::string& bytes) const {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good());
    }
    /// Where start-up puts the window without a position file.
    Place centred() const { return placeOf(*startWith(dir.path() / "none.txt")); }
};

TEST_F(Placement, ClosingSavesThePlaceAndTheNextStartComesBackThere) {
    auto h = start();
    EXPECT_EQ(placeOf(*h), centred()); // first run: no file
    EXPECT_FALSE(fs::exists(file));
    h->core->Form_Unload();
    EXPECT_EQ(readAll(file),
              formatPositionFile(float(h->core->twipsTop()), float(h->core->twipsLeft())));

    // An ordinary place, one partly off the top left corner, and one on the right-hand screen
    // (22500 / 15 = 1500 pixels).
    for (const Place place : {Place{3000, 1500}, Place{-300, -150}, Place{22500, 1500}}) {
        SCOPED_TRACE(place.left);
        h = start();
        moveTo(*h, place);
        h->core->setHeightState(PanelCore::HeightState::Extra); // not saved
        h->core->Form_Unload();
        h = start();
        EXPECT_EQ(placeOf(*h), place);
        EXPECT_EQ(h->core->heightState(), PanelCore::HeightState::Compact);
        EXPECT_EQ(h->view.clientHeight, kCompactHeightTwips);
        h->core->Form_Unload();
    }
    // What the last round saved: Top, then Left, with a blank where a minus sign would stand.
    EXPECT_EQ(readAll(file), " 1500 \r\n 22500 \r\n");
}

TEST_F(Placement, ASecondCopyOpensBesideTheFirstNotOnIt) {
    // The first panel's frame, in pixels of the left screen (1280 x 1024); the second copy read
    // the same place and stands on it, or elsewhere.
    auto h = start();
    const PixelRect own = h->view.place().frame;
    const int w = own.width, ht = own.height;
    const int title = own.height - h->view.place().client.height;
    const struct {
        const char* where;
        PixelRect first;
        int atLeft, atTop; // where the second copy stands before
        int left, top;     // and after
    } cases[] = {
        {"room on the right", {100, 200, w, ht}, 100, 200, 100 + w, 200},
        // Right of the left screen lies the other screen, down to 768.
        {"beside it on the next screen", {1280 - w, 100, w, ht}, 1280 - w, 100, 1280, 100},
        {"at the edge, below the next screen: the left",
         {1280 - w, 1000 - ht, w, ht},
         1280 - w,
         1000 - ht,
         1280 - 2 * w,
         1000 - ht},
        {"only partly over it", {100, 200, w, ht}, 150, 250, 100 + w, 200},
        {"clear of it already", {100, 200, w, ht}, 700, 200, 700, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        h->view.moveFrameTo(c.atLeft, c.atTop);
        h->core->keepClearOf(c.first);
        EXPECT_EQ(h->view.place().frame.x, c.left);
        EXPECT_EQ(h->view.place().frame.y, c.top);
    }
    // No side has room (a screen as small as two panels' overlap): a title bar down and right.
    h->view.screens = {{0, 0, w + w / 2, ht + ht / 2}};
    h->view.moveFrameTo(0, 0);
    h->core->keepClearOf({0, 0, w, ht});
    EXPECT_EQ(h->view.place().frame.x, title);
    EXPECT_EQ(h->view.place().frame.y, title);
}

TEST_F(Placement, AScaledWindowIsCentredByItsScaledSize) {
    // At 150 % the design window is 1.5 x 397 by 1.5 x 384 pixels, plus its frame (2 by 24).
    CoreHarness h(builtinProfile(), PositionFileSetup{utf8Path(dir.path() / "none.txt")}, {},
                  [](RecordingView& v) {
                      v.scale = 1.5;
                      v.screens = {{0, 0, 1920, 1080}};
                      v.screen = v.screens[0];
                  });
    EXPECT_EQ(placeOf(h), (Place{15 * 661, 15 * 240}));
}

TEST_F(Placement, ADamagedFileLeavesTheWindowWhereStartUpPutIt) {
    const Place c = centred();
    const struct {
        std::string content;
        // The numbers are taken in order: an unreadable Top means that Left is not used either,
        // while a good Top counts even if Left is missing.
        int top, left; // -1: as centred
    } cases[] = {
        {"abc\r\n 3000\r\n", -1, -1},
        {"\r\n 3000\r\n", -1, -1},
        {" 1500 \r\n", 1500, -1}, // moves vertically only
        {" 1500\r\nxyz\r\n", 1500, -1},
        {"1500\n3000", 1500, 3000}, // LF and no final line end
        {"\xEF\xBB\xBF 1500 \r\n 3000 \r\n", 1500, 3000},
        {std::string("\x00\x01\x89PNG\r\n\x1a\n", 10) + std::string(70000, '\xff'), -1, -1},
        {std::string(4 << 20, '1'), -1, -1},
    };
    for (const auto& k : cases) {
        // Shortened because two of the contents are very long.
        SCOPED_TRACE(k.content.substr(0, 20));
        writeFile(k.content);
        auto h = start();
        EXPECT_EQ(h->core->twipsTop(), k.top < 0 ? c.top : k.top);
        EXPECT_EQ(h->core->twipsLeft(), k.left < 0 ? c.left : k.left);
    }
}

TEST_F(Placement, AFolderInThePlaceOfTheFileIsLeftAlone) {
    ASSERT_TRUE(fs::create_directory(file));
    auto h = start();
    EXPECT_EQ(placeOf(*h), centred());
    moveTo(*h, {3000, 1500});
    h->core->Form_Unload();
    EXPECT_TRUE(fs::is_directory(file));
    // The folder itself is the one entry, so the failed save has left no half-made file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(Placement, AnUnwritablePlaceMeansNothingIsSaved) {
    const fs::path plain = dir.path() / "plain";
    std::ofstream(plain).close();
    // A path beneath a regular file cannot be created by any user, whereas missing write
    // permission would not stop root.
    file = plain / "pult-coor.txt";
    auto h = start();
    moveTo(*h, {3000, 1500});
    h->core->Form_Unload();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::is_regular_file(plain));
    EXPECT_EQ(fs::file_size(plain), 0u);
}

#if defined(__unix__) || defined(__APPLE__)
TEST_F(Placement, ASaveThatFailsHalfwayKeepsTheOldFile) {
    writeFile(" 1500 \r\n 3000 \r\n");
    auto h = start();
    moveTo(*h, {6000, 4500});
    {
        // The limit lasts until the end of the block, so the checks after it run without it. The
        // full text, 4500 and 6000 with their line ends, would be 16 bytes.
        const FileSizeLimit limit(5); // the new file breaks off after five bytes
        h->core->Form_Unload();
    }

    EXPECT_EQ(readAll(file), " 1500 \r\n 3000 \r\n");
    h = start();
    EXPECT_EQ(placeOf(*h), (Place{3000, 1500}));
}
#endif

TEST_F(Placement, APlaceOffEveryScreenIsNotTaken) {
    const Place c = centred();
    const struct {
        // Top first, in twips. A Top of 15000 is 1000 pixels: still on the left screen, which is
        // 1024 high, but below the right one with its 768. A Left of 36000 is 2400 pixels, past
        // the right edge at 2304.
        std::string content;
        bool taken;
    } cases[] = {
        {" 1500\r\n 22500\r\n", true},   // on the right-hand screen
        {"-450\r\n-3000\r\n", true},     // partly off the top left corner, still in view
        {" 15000\r\n 3000\r\n", true},   // low on the tall left screen
        {" 15000\r\n 22500\r\n", false}, // below the shorter right screen
        {" 1500\r\n 36000\r\n", false},  // right of both
        {"-3000\r\n 3000\r\n", false},   // above both
        {" 1500\r\n-9000\r\n", false},   // left of both
        {" 100000\r\n", false},          // Top alone, far below
        {" 1e30\r\n-1e30\r\n", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.content);
        writeFile(k.content);
        auto h = start();
        // Being taken is seen as a difference from the centred place, so a case meant to be taken
        // must not name that very place.
        EXPECT_EQ(placeOf(*h) != c, k.taken);
    }
}

TEST_F(Placement, ArgumentOneOverridesTheFile) {
    writeFile(" 1500 \r\n 3000 \r\n");
    auto h = start("1");
    EXPECT_EQ(placeOf(*h), (Place{9210, 10290}));
    // The argument has to be exactly "1"; near misses leave the file's place in force.
    for (const char* other : {"11", "2", " 1", "1 1", "", "-1"}) {
        SCOPED_TRACE(other);
        h = start(other);
        EXPECT_EQ(placeOf(*h), (Place{3000, 1500}));
    }
}

TEST_F(Placement, PresetsAndThePositionQuery) {
    auto h = start();
    h->core->doubleClick("Label1");
    EXPECT_EQ(placeOf(*h), (Place{9210, 10290}));
    h->core->click("Command45");
    // Top is shown before Left, and a positive number has a leading blank in place of the sign,
    // hence the two blanks after the slash.
    EXPECT_EQ(h->view.title, " 10290 /  9210");

    h->core->doubleClick("Label9");
    EXPECT_EQ(placeOf(*h), (Place{9210, 12990}));

    moveTo(*h, {-30, -15});
    h->core->click("Command45");
    EXPECT_EQ(h->view.title, "-15 / -30");
    h->core->Form_Unload();
    EXPECT_EQ(readAll(file), "-15 \r\n-30 \r\n");
}

TEST_F(Placement, AWindowSystemThatTellsNoPlaceSavesNothing) {
    writeFile(" 1500 \r\n 3000 \r\n");
    auto h = start();
    ASSERT_EQ(placeOf(*h), (Place{3000, 1500}));
    h->view.placeKnown = false;
    // Moved away from the stored place, so that a save made in spite of the unknown place would
    // change the file.
    moveTo(*h, {6000, 4500});
    h->core->Form_Unload();
    EXPECT_EQ(readAll(file), " 1500 \r\n 3000 \r\n");

    fs::remove(file);
    h = start();
    // Each start makes a new view that does know its place, so this has to be switched off again.
    h->view.placeKnown = false;
    h->core->Form_Unload();
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
