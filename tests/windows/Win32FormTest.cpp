// SPDX-License-Identifier: MIT
// The Win32 window on the core: its controls from the control table, what it shows of the core's
// state, and the events it forwards, driven through the window's own messages on its own loop.
#include "Win32Form.h"
#include "BuiltinProfile.h"
#include "CoreHarness.h"
#include "Dpi.h"
#include "WideText.h"
#include "Win32Clock.h"

#include <commctrl.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

/// A folder of its own in the temporary folder, removed with everything in it.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        path =
            std::filesystem::path(base) / (L"pult-form-" + std::to_wstring(GetCurrentProcessId()) +
                                           L"-" + std::to_wstring(GetTickCount64()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

class Win32FormTest : public ::testing::Test {
  protected:
    TempDir dir;
    Win32Clock clock;
    ManualClock metarClock; ///< the scripted service's transfers end when it is moved on
    ScriptedMetarSource metar{metarClock};
    RecordingDesktop desktop;
    std::string positionFile = utf8((dir.path / L"pult-coor.txt").wstring());
    std::unique_ptr<Win32Form> form = std::make_unique<Win32Form>(
        clock, metar, desktop, builtinProfile(), PositionFileSetup{positionFile}, std::string());

    PanelCore& core() { return form->core(); }
    HWND w(const char* name) { return form->controlWindow(name); }

    /// Pumps the window's loop until `done` holds, at most `boundMs`.
    template <class Done> bool waitFor(Done done, int boundMs = 10000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            clock.pumpEvents(10);
        }
        return true;
    }
    /// Shows the window and makes it the active one, as a click on it would.
    void showActive() {
        form->show();
        SetForegroundWindow(form->window());
        ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == form->window(); }));
        clock.pumpEvents(0);
    }
    /// Posts a message as the window system would, and lets the loop take it.
    void post(HWND to, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
        ASSERT_TRUE(PostMessageW(to, msg, wp, lp));
        clock.pumpEvents(0);
    }
    void press(const char* button) {
        SendMessageW(w(button), BM_CLICK, 0, 0);
        clock.pumpEvents(0);
    }
    void doubleClick(const char* label) {
        const PixelRect r = form->controlRect(label);
        const int x = r.x + r.width / 2, y = std::max(0, r.y + r.height / 2);
        post(form->window(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    }
    std::wstring title() const {
        wchar_t text[512];
        GetWindowTextW(form->window(), text, 512);
        return text;
    }
    SIZE clientSize() const {
        RECT r;
        GetClientRect(form->window(), &r);
        return {r.right, r.bottom};
    }
    /// Where a child window stands in the client area.
    PixelRect childRect(HWND child) const {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(HWND_DESKTOP, form->window(), reinterpret_cast<POINT*>(&r), 2);
        return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
    }
    /// What the tooltip control is told of a control's tool when it asks.
    std::wstring asked(const char* name) {
        wchar_t text[1024] = L"";
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = form->window();
        tool.uId = UINT_PTR(w(name));
        tool.lpszText = text;
        SendMessageW(form->toolTipWindow(), TTM_GETTEXTW, 1024, LPARAM(&tool));
        return text;
    }
    std::size_t typed() const {
        return std::size_t(
            std::count_if(desktop.ops.begin(), desktop.ops.end(),
                          [](const std::string& op) { return op.rfind("lines", 0) == 0; }));
    }
};

TEST_F(Win32FormTest, EveryControlStandsAtItsPlaceWithItsCaptionAndTooltip) {
    ASSERT_EQ(form->dpi(), 96u);
    const LONG_PTR ex = GetWindowLongPtrW(form->window(), GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
    for (const ControlSpec& c : controlTable()) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(form->controlRect(c.name), controlPixels(c.rect));
        if (c.kind == ControlKind::Label || c.kind == ControlKind::Line) {
            EXPECT_EQ(form->controlWindow(c.name), nullptr);
            continue;
        }
        ASSERT_NE(form->controlWindow(c.name), nullptr);
        EXPECT_EQ(childRect(form->controlWindow(c.name)), controlPixels(c.rect));
    }
    // A few places as the layout gives them, in pixels.
    EXPECT_EQ(form->controlRect("Command10"), (PixelRect{175, 14, 15, 15}));
    EXPECT_EQ(form->controlRect("Command44"), (PixelRect{378, 33, 15, 30}));
    EXPECT_EQ(form->controlRect("Label1"), (PixelRect{7, -1, 365, 15}));

    wchar_t text[64];
    GetWindowTextW(w("Command34"), text, 64);
    EXPECT_STREQ(text, L"Ausl\u00f6se-Button");
    EXPECT_EQ(form->text("Command47"), "10 X CAPP");
    EXPECT_EQ(form->text("Label1"),
              " Taxi      Take      ILS      Land    Vacate       Contact       Calibr");
    EXPECT_EQ(form->text("Label3"), "  08R         08R          08L          08L          08L");
    EXPECT_EQ(form->toolTipText("Command32"), "Auf Pro-Controller Eingabezeile ausrichten");
    EXPECT_EQ(form->toolTipText("Check1"), "Text nicht senden, nur anzeigen (wenn Haken)");

    // Every caption fits its button in the font the window really got.
    HDC dc = GetDC(form->window());
    for (const ControlSpec& c : controlTable()) {
        if (c.kind != ControlKind::Button || form->text(c.name).empty())
            continue;
        const HGDIOBJ old =
            SelectObject(dc, HGDIOBJ(SendMessageW(w(c.name.data()), WM_GETFONT, 0, 0)));
        const std::wstring caption = wide(form->text(c.name));
        SIZE size{};
        GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &size);
        SelectObject(dc, old);
        EXPECT_LE(size.cx, controlPixels(c.rect).width - 4)
            << c.name << " in " << utf8(form->fontFamily());
    }
    ReleaseDC(form->window(), dc);
}

TEST_F(Win32FormTest, StartsCompactWithTheStartupCaptionAndEveryGridButton) {
    showActive();
    EXPECT_EQ(core().savedCaption, "Berlin Pult");
    EXPECT_EQ(title(), L"Aktive RWY's werden bestimmt durch Windrichtung inTegel ");
    EXPECT_EQ(clientSize().cx, 397);
    EXPECT_EQ(clientSize().cy, 63);
    for (const ControlSpec& c : controlTable()) {
        if (c.grid) {
            EXPECT_TRUE(IsWindowVisible(w(c.name.data()))) << c.name;
        }
    }
    for (const char* l : {"Label3", "Label4", "Label5", "Label6", "Label7", "Label8"})
        EXPECT_FALSE(form->isShown(l)) << l;
    EXPECT_EQ(form->focusedControl(), "Command1");
    EXPECT_EQ(GetFocus(), w("Command1"));
}

TEST_F(Win32FormTest, HeightsAndTheDoubleClickSpots) {
    showActive();
    // The corner spots take the double-clicks over the ends of the header.
    EXPECT_EQ(form->labelAt(2, 2), "Label10");
    EXPECT_EQ(form->labelAt(380, 5), "Label9");
    EXPECT_EQ(form->labelAt(100, 5), "Label1");
    EXPECT_EQ(form->labelAt(50, 5), "Label1"); // over the column line
    EXPECT_EQ(form->labelAt(49, 40), "");      // the line, beside no label in view
    MoveWindow(form->window(), 200, 100, 403, 90, TRUE);
    doubleClick("Label10");
    EXPECT_EQ(core().heightState(), PanelCore::HeightState::Extra);
    EXPECT_EQ(clientSize().cy, 122);
    EXPECT_EQ(core().twipsTop(), 1500); // not the header's preset
    press("Command48");
    EXPECT_EQ(clientSize().cy, 63);
    core().setHeightState(PanelCore::HeightState::Message);
    EXPECT_EQ(clientSize().cy, 90);
    EXPECT_EQ(clientSize().cx, 397);
    doubleClick("Label9");
    EXPECT_EQ(core().twipsTop(), 12990);
    EXPECT_EQ(core().twipsLeft(), 9210);
    doubleClick("Label1");
    EXPECT_EQ(core().twipsTop(), 10290);
}

TEST_F(Win32FormTest, DisplayOnlyPressesShowThePhraseInTheTitle) {
    showActive();
    press("Check1"); // the real check box ticks itself
    ASSERT_EQ(SendMessageW(w("Check1"), BM_GETCHECK, 0, 0), BST_CHECKED);
    core().weather[0] = {"260", "10", "1013"};
    core().weather[2] = {"240", "15", "1012"};
    press("Command10");
    EXPECT_EQ(title(), L"Wind is 260\u00b0 10 kts, cleared to land RWY 26R");
    EXPECT_EQ(form->focusedControl(), "Command19");
    EXPECT_EQ(GetFocus(), w("Command19"));
    press("Command20");
    EXPECT_EQ(title(), L"taxi to RWY 25L via taxiway E, cross RWY 25R, QNH 1012");
    // A quick second click comes as a double-click: a press all the same.
    SetWindowTextW(form->window(), L"");
    SendMessageW(form->window(), WM_COMMAND, MAKEWPARAM(0, BN_DOUBLECLICKED),
                 LPARAM(w("Command20")));
    EXPECT_EQ(title(), L"taxi to RWY 25L via taxiway E, cross RWY 25R, QNH 1012");
}

TEST_F(Win32FormTest, ReturnPressesTheFocusedButtonEvenOutOfView) {
    showActive();
    press("Check1");
    SetFocus(w("Command35")); // in the lower area, never in view
    clock.pumpEvents(0);
    EXPECT_EQ(form->focusedControl(), "Command35");
    post(w("Command35"), WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(title(), L"! Test, please don't reply !");

    core().setHeightState(PanelCore::HeightState::Extra);
    SetFocus(w("Command48"));
    post(w("Command48"), WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(core().heightState(), PanelCore::HeightState::Compact);

    // Return on the focus sink does nothing.
    core().setHeightState(PanelCore::HeightState::Extra);
    SetWindowTextW(form->window(), L"before");
    core().cursorwech();
    EXPECT_EQ(GetFocus(), w("Command19"));
    post(w("Command19"), WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(title(), L"before");
    EXPECT_EQ(core().heightState(), PanelCore::HeightState::Extra);
}

TEST_F(Win32FormTest, KeysDuringADeliveryPressNothing) {
    showActive();
    SetFocus(w("Command27"));
    bool keyed = false;
    desktop.onOp = [&](const std::string& op) {
        if (op.rfind("lines", 0) == 0 && !keyed) {
            keyed = true;
            // Keys reach the panel while it types: they are taken from the queue and dropped.
            PostMessageW(w("Command27"), WM_KEYDOWN, VK_SPACE, 0);
            PostMessageW(w("Command27"), WM_KEYUP, VK_SPACE, 0);
            PostMessageW(w("Command27"), WM_KEYDOWN, VK_RETURN, 0);
            clock.pumpEvents(0);
        }
    };
    press("Command26");
    EXPECT_TRUE(keyed);
    EXPECT_EQ(typed(), 1u);
    ASSERT_TRUE(waitFor([&] { return !core().keysSwallowed(); }));
    // Once the delivery is over, the keyboard presses buttons again.
    SetFocus(w("Command27"));
    post(w("Command27"), WM_KEYDOWN, VK_RETURN);
    EXPECT_TRUE(waitFor([&] { return typed() == 2u; }));
}

TEST_F(Win32FormTest, APressOnThePanelWhileTheFocusIsWaitedForReachesTheCore) {
    showActive();
    const auto count = [&](const char* op) {
        return std::count(desktop.ops.begin(), desktop.ops.end(), std::string(op));
    };
    // The focus stays in the panel after the click on the input line, and the user presses on
    // the panel meanwhile: the core makes the click again.
    desktop.focusStaysFor = 2;
    desktop.onOp = [&](const std::string& op) {
        if (op == "leftUp" && count("leftUp") == 1)
            PostMessageW(form->window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 40));
    };
    press("Command26");
    EXPECT_EQ(count("leftDown"), 2);
    EXPECT_EQ(typed(), 1u);
}

TEST_F(Win32FormTest, PressesHeldDuringADeliveryArePlayedOnTheControlsUnderThem) {
    showActive();
    const auto onScreen = [&](const char* name) {
        const PixelRect r = form->controlRect(name);
        POINT p{r.x + r.width / 2, r.y + r.height / 2};
        ClientToScreen(form->window(), &p);
        return PixelPoint{int(p.x), int(p.y)};
    };
    desktop.held = {onScreen("Command28"), onScreen("Check1")};
    press("Command26");
    EXPECT_TRUE(waitFor([&] { return typed() == 2u; })); // the held press waits its turn
    EXPECT_EQ(SendMessageW(w("Check1"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_NE(desktop.ops.end(), std::find(desktop.ops.begin(), desktop.ops.end(),
                                           "lines Contact Schoenefeld Tower on 120.02 x1"));
}

TEST_F(Win32FormTest, TheTooltipAsksTheCoreForItsText) {
    core().weather[0] = {"240", "15", "1012"};
    // What the tooltip control itself is told, weather and "°" included.
    const std::wstring takeOff = asked("Command16");
    EXPECT_NE(takeOff.find(L"Wind is 240\u00b0 15 kts, cleared for take-off RWY 26L"),
              std::wstring::npos)
        << utf8(takeOff);
    EXPECT_EQ(utf8(takeOff), core().toolTip("Command16"));
    EXPECT_EQ(asked("Command32"), L"Auf Pro-Controller Eingabezeile ausrichten");
    core().weather[0] = {"080", "04", "1020"};
    EXPECT_NE(asked("Command16").find(L"Wind is 080\u00b0 04 kts"), std::wstring::npos);
}

TEST_F(Win32FormTest, AShownTooltipTakesTheWeatherOfNow) {
    showActive();
    core().weather[0] = {"240", "15", "1012"};
    // The pointer comes to rest on a button: its tooltip opens.
    const PixelRect r = form->controlRect("Command16");
    POINT at{r.x + r.width / 2, r.y + r.height / 2};
    ClientToScreen(form->window(), &at);
    SetCursorPos(at.x - 1, at.y);
    SetCursorPos(at.x, at.y);
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(form->toolTipWindow()) != FALSE; }));
    const auto shown = [&] {
        wchar_t text[1024] = L"";
        GetWindowTextW(form->toolTipWindow(), text, 1024);
        return std::wstring(text);
    };
    EXPECT_NE(shown().find(L"Wind is 240\u00b0 15 kts"), std::wstring::npos) << utf8(shown());
    core().weather[0] = {"250", "08", "1012"};
    core().showWeatherAge();
    EXPECT_NE(shown().find(L"Wind is 250\u00b0 08 kts"), std::wstring::npos) << utf8(shown());
    // Once closed, it asks the core again.
    SendMessageW(form->toolTipWindow(), TTM_POP, 0, 0);
    core().weather[0] = {"270", "05", "1012"};
    EXPECT_NE(asked("Command16").find(L"Wind is 270\u00b0 05 kts"), std::wstring::npos);
}

std::string minutesAgo(int minutes);

TEST_F(Win32FormTest, AShownTooltipHoldsItsLongestLineWhole) {
    becomeDpiAware(); // as pult.exe is, before any window
    form = std::make_unique<Win32Form>(clock, metar, desktop, builtinProfile(),
                                       PositionFileSetup{positionFile}, std::string());
    showActive();
    // A take-off in gusts: the gusts' line, "gusts 25 kt: headwind …, crosswind … from the
    // left", is the longest, and ends in a narrow letter.
    ASSERT_TRUE(waitFor([&] { return metar.isBusy() || !metar.requests.empty(); }, 20000));
    for (const char* icao : {"EDDT", "EDDI"})
        metar.answer(icao, "");
    metar.answer("EDDB", "METAR EDDB " + minutesAgo(5) + " 21015G25KT 9999 Q1012=");
    for (int i = 0; i < 1000 && metar.isBusy(); ++i)
        metarClock.advance(10);
    ASSERT_FALSE(metar.isBusy());
    core().getmetar();
    for (int i = 0; i < 1000 && metar.isBusy(); ++i)
        metarClock.advance(10);
    ASSERT_FALSE(metar.isBusy());
    const PixelRect r = form->controlRect("Command16");
    POINT at{r.x + r.width / 2, r.y + r.height / 2};
    ClientToScreen(form->window(), &at);
    SetCursorPos(at.x - 1, at.y);
    SetCursorPos(at.x, at.y);
    HWND tip = form->toolTipWindow();
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(tip) != FALSE; }));
    // Drawn in the panel's own font, at the panel's scale.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(tip, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    EXPECT_EQ(std::wstring(lf.lfFaceName), form->fontFamily());
    EXPECT_EQ(lf.lfHeight, -MulDiv(825, int(form->dpi()), 7200));
    wchar_t text[1024] = L"";
    GetWindowTextW(tip, text, 1024);
    const std::wstring shown = text;
    ASSERT_NE(shown.find(L"gusts 25 kt"), std::wstring::npos) << utf8(shown);

    // The width the ink of a drawing takes, from its first column to its last.
    const auto inkWidth = [](HDC from, int width, int height) {
        HDC copy = CreateCompatibleDC(from);
        HBITMAP bitmap = CreateCompatibleBitmap(from, width, height);
        const HGDIOBJ oldBitmap = SelectObject(copy, bitmap);
        BitBlt(copy, 0, 0, width, height, from, 0, 0, SRCCOPY);
        const COLORREF paper = GetPixel(copy, width / 2, 1);
        int first = width, last = -1;
        for (int y = 1; y + 1 < height; ++y)
            for (int x = 0; x < width; ++x)
                if (GetPixel(copy, x, y) != paper) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        SelectObject(copy, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(copy);
        return last - first + 1;
    };
    // The text drawn whole, each line on its own, in that font.
    RECT client;
    GetClientRect(tip, &client);
    HDC tipDc = GetDC(tip);
    HDC whole = CreateCompatibleDC(tipDc);
    const int wide = client.right + 200, high = client.bottom;
    HBITMAP canvas = CreateCompatibleBitmap(tipDc, wide, high);
    const HGDIOBJ oldCanvas = SelectObject(whole, canvas);
    RECT all{0, 0, wide, high};
    FillRect(whole, &all, GetSysColorBrush(COLOR_INFOBK));
    SelectObject(whole, font);
    SetBkMode(whole, TRANSPARENT);
    SetTextColor(whole, GetSysColor(COLOR_INFOTEXT));
    RECT lines{10, 2, wide, high};
    DrawTextW(whole, shown.c_str(), -1, &lines, DT_NOPREFIX | DT_NOCLIP);
    const int expected = inkWidth(whole, wide, high);
    SelectObject(whole, oldCanvas);
    DeleteObject(canvas);
    DeleteDC(whole);

    ASSERT_TRUE(RedrawWindow(tip, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
    EXPECT_EQ(inkWidth(tipDc, client.right, client.bottom), expected) << utf8(shown);
    ReleaseDC(tip, tipDc);
    SendMessageW(tip, TTM_POP, 0, 0);
}

/// The METAR time group of a moment that many minutes ago.
std::string minutesAgo(int minutes) {
    const std::time_t t = std::time(nullptr) - minutes * 60;
    std::tm utc{};
    gmtime_s(&utc, &t);
    char group[16];
    std::snprintf(group, sizeof group, "%02d%02d%02dZ", utc.tm_mday, utc.tm_hour, utc.tm_min);
    return group;
}

TEST_F(Win32FormTest, ButtonsOnStaleWeatherAreDrawnInTheStaleColour) {
    showActive();
    ASSERT_TRUE(waitFor([&] { return metar.isBusy() || !metar.requests.empty(); }, 20000));
    metar.answer("EDDT", "");
    metar.answer("EDDI", "METAR EDDI " + minutesAgo(5) + " 27008KT 9999 Q1009=");
    metar.answer("EDDB", "METAR EDDB " + minutesAgo(200) + " 24015KT 9999 Q1008=");
    // The start-up round ends, then one with the answers above.
    for (int i = 0; i < 1000 && metar.isBusy(); ++i)
        metarClock.advance(10);
    ASSERT_FALSE(metar.isBusy());
    core().getmetar();
    for (int i = 0; i < 1000 && metar.isBusy(); ++i)
        metarClock.advance(10);
    ASSERT_FALSE(metar.isBusy());
    EXPECT_TRUE(form->isStale("Command14"));
    EXPECT_FALSE(form->isStale("Command15"));

    // The caption's ink is in the stale colour on that button, and in none on the fresh one.
    const auto inkOf = [&](const char* name) {
        HWND b = w(name);
        RedrawWindow(b, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(b);
        RECT r;
        GetClientRect(b, &r);
        int staleInk = 0;
        for (int y = 0; y < r.bottom; ++y)
            for (int x = 0; x < r.right; ++x)
                staleInk += GetPixel(dc, x, y) == RGB(0xa8, 0x32, 0x2a);
        ReleaseDC(b, dc);
        return staleInk;
    };
    EXPECT_GT(inkOf("Command14"), 0);
    EXPECT_EQ(inkOf("Command15"), 0);
}

TEST_F(Win32FormTest, ADpiChangeScalesTheWindowAndItsControls) {
    RECT frame;
    GetWindowRect(form->window(), &frame);
    SendMessageW(form->window(), WM_DPICHANGED, MAKEWPARAM(144, 144), LPARAM(&frame));
    EXPECT_EQ(clientSize().cx, 596);
    EXPECT_EQ(childRect(w("Command34")), (PixelRect{11, 441, 138, 33}));
    EXPECT_EQ(form->controlRect("Label1"), (PixelRect{11, -2, 548, 23}));
    SendMessageW(form->window(), WM_DPICHANGED, MAKEWPARAM(96, 96), LPARAM(&frame));
    EXPECT_EQ(clientSize().cx, 397);
    EXPECT_EQ(childRect(w("Command34")), controlPixels(findControl("Command34")->rect));
}

TEST_F(Win32FormTest, ClosingUnloadsOnceAndSavesThePlace) {
    int unloads = 0;
    form->onUnloaded = [&] { ++unloads; };
    showActive();
    MoveWindow(form->window(), 120, 80, 403, 90, TRUE);
    SendMessageW(form->window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(unloads, 1);
    EXPECT_FALSE(IsWindowVisible(form->window()));
    ASSERT_TRUE(std::filesystem::exists(dir.path / L"pult-coor.txt"));
    form.reset();
}

TEST_F(Win32FormTest, TheEndOfTheSessionSavesThePlace) {
    int unloads = 0;
    form->onUnloaded = [&] { ++unloads; };
    showActive();
    MoveWindow(form->window(), 120, 80, 403, 90, TRUE);
    // Windows asks, then says whether the session ends after all; only its end saves.
    EXPECT_EQ(SendMessageW(form->window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(form->window(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    EXPECT_FALSE(std::filesystem::exists(dir.path / L"pult-coor.txt"));
    SendMessageW(form->window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    std::ifstream saved(dir.path / L"pult-coor.txt", std::ios::binary);
    std::string top, left;
    std::getline(saved, top);
    std::getline(saved, left);
    EXPECT_EQ(top, " 1200 \r");
    EXPECT_EQ(left, " 1800 \r");
    EXPECT_EQ(unloads, 0); // the session's end ends the program, not the panel's close
}

TEST_F(Win32FormTest, ASecondCopyOpensBesideTheFirstAndNamesItAsTheHolderOfItsHotkeys) {
    Profile profile = builtinProfile();
    profile.contacts[0].hotkey = std::get<Hotkey>(parseHotkey("Ctrl+Alt+T"));
    profile.extras[1].hotkey = std::get<Hotkey>(parseHotkey("Ctrl+Shift+F5"));
    form = std::make_unique<Win32Form>(clock, metar, desktop, profile,
                                       PositionFileSetup{positionFile}, std::string());
    showActive();
    EXPECT_EQ(form->core().message(), "");
    // Started from the same folder, it reads the same place (here: none, so both are centred),
    // and Windows refuses it every hotkey the first holds.
    Win32Form second(clock, metar, desktop, profile, PositionFileSetup{positionFile},
                     std::string());
    RECT a, b, both;
    GetWindowRect(form->window(), &a);
    GetWindowRect(second.window(), &b);
    EXPECT_FALSE(IntersectRect(&both, &a, &b))
        << "first at " << a.left << "," << a.top << ", second at " << b.left << "," << b.top;
    EXPECT_EQ(second.core().message(),
              "The hotkeys Ctrl+Alt+T and Ctrl+Shift+F5 are held by the Berlin Pult panel that "
              "runs already and do nothing here.");
}

// The clock on the message loop.

TEST(Win32ClockTest, TimersRunInOrderNeverEarlyAndCancelledOnesNever) {
    Win32Clock clock;
    std::vector<int> ran;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point firstAt{};
    clock.after(30, [&] { ran.push_back(30); });
    clock.after(12, [&] {
        firstAt = std::chrono::steady_clock::now();
        ran.push_back(12);
    });
    const auto cancelled = clock.after(20, [&] { ran.push_back(20); });
    clock.after(0, [&] { ran.push_back(0); });
    clock.cancel(cancelled);
    clock.cancel(cancelled); // twice is nothing
    for (int i = 0; i < 1000 && ran.size() < 3; ++i)
        clock.pumpEvents(50);
    EXPECT_EQ(ran, (std::vector<int>{0, 12, 30}));
    EXPECT_GE(firstAt - start, 12ms);
}

TEST(Win32ClockTest, PostedCallsRunOnTheLoopsThreadAndWakeItsWait) {
    Win32Clock clock;
    std::atomic<int> done{0};
    DWORD ranOn = 0;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            clock.post([&] {
                ranOn = GetCurrentThreadId();
                ++done;
            });
    });
    worker.join();
    for (int i = 0; i < 100 && done < 100; ++i)
        clock.pumpEvents(5000); // a posted call ends the wait
    EXPECT_EQ(done, 100);
    EXPECT_EQ(ranOn, GetCurrentThreadId());
}

TEST(Win32ClockTest, QuitEndsTheLoopFromInsideAHandlersWait) {
    Win32Clock clock;
    bool after = false;
    clock.after(1, [&] {
        PostQuitMessage(3);
        clock.pumpEvents(10); // a handler's wait takes the quit
        after = true;
    });
    EXPECT_EQ(clock.run(), 3);
    EXPECT_TRUE(after);
    EXPECT_TRUE(clock.quitting());
}

} // namespace
