// SPDX-License-Identifier: MIT
// The panel's hotkeys on Win32 against the window system's own RegisterHotKey: the keys are
// played with SendInput, which the window system matches against the hotkeys as it does the
// keyboard's, and the WM_HOTKEY it posts is taken on the clock's message loop.
#include "Win32Hotkeys.h"
#include "BuiltinProfile.h"
#include "CoreHarness.h"
#include "WideText.h"
#include "Win32Clock.h"
#include "Win32Form.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

Hotkey hotkey(std::string_view text) {
    return std::get<Hotkey>(parseHotkey(text));
}

struct KeyEvent {
    WORD vk;
    bool down;
};

/// The user's keys, as the keyboard would give them.
void play(std::initializer_list<KeyEvent> events) {
    std::vector<INPUT> inputs;
    for (const KeyEvent& e : events) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = e.vk;
        in.ki.dwFlags = e.down ? 0 : KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    ASSERT_EQ(SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
}

/// Ctrl+Alt and the key: pressed, and let go.
void chord(WORD vk) {
    play({{VK_CONTROL, true},
          {VK_MENU, true},
          {vk, true},
          {vk, false},
          {VK_MENU, false},
          {VK_CONTROL, false}});
}

/// A window that hands its WM_HOTKEY to a hotkey source, as the panel's does.
class HotkeyWindow {
  public:
    Win32Clock& clock;
    HWND hwnd = nullptr;
    Win32Hotkeys hotkeys;
    std::vector<std::size_t> presses;
    int markers = 0; ///< WM_APP messages taken: everything posted before one has been taken

    explicit HotkeyWindow(Win32Clock& c) : clock(c), hwnd(create(this)), hotkeys(hwnd, c) {
        hotkeys.pressed = [this](std::size_t i) { presses.push_back(i); };
    }
    ~HotkeyWindow() { DestroyWindow(hwnd); }

    /// The user's pause between two presses: the loop runs meanwhile.
    void pause(std::chrono::milliseconds ms) {
        const auto until = std::chrono::steady_clock::now() + ms;
        while (std::chrono::steady_clock::now() < until)
            clock.pumpEvents(5);
    }

    /// Takes every message posted so far (bounded).
    bool settle() {
        const int marker = markers + 1;
        PostMessageW(hwnd, WM_APP, 0, 0);
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (markers < marker && std::chrono::steady_clock::now() < until)
            clock.pumpEvents(10);
        return markers >= marker;
    }

  private:
    static HWND create(HotkeyWindow* self) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            auto* w = reinterpret_cast<HotkeyWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
            if (w && msg == WM_HOTKEY) {
                w->hotkeys.hotkeyMessage(wp, lp, DWORD(GetMessageTime()));
                return 0;
            }
            if (w && msg == WM_APP) {
                ++w->markers;
                return 0;
            }
            return DefWindowProcW(h, msg, wp, lp);
        };
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PultHotkeyTestWindow";
        RegisterClassW(&wc);
        const HWND h = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10,
                                       nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(h, GWLP_USERDATA, LONG_PTR(self));
        return h;
    }
};

TEST(Win32HotkeysTest, EachHotkeyPressesByItsIndexAndOneAnotherWindowHoldsIsRefusedUntilGivenBack) {
    Win32Clock clock;
    HotkeyWindow first(clock), second(clock);
    EXPECT_EQ(first.hotkeys.registerHotkeys({hotkey("Ctrl+Alt+T"), hotkey("Ctrl+Alt+F5")}),
              std::vector<std::size_t>{});
    EXPECT_EQ(second.hotkeys.registerHotkeys(
                  {hotkey("Ctrl+Alt+KP_1"), hotkey("Ctrl+Alt+T"), hotkey("Ctrl+Shift+Y")}),
              std::vector<std::size_t>{1});

    chord(VK_F5);
    chord('T');
    chord(VK_NUMPAD1);
    play({{VK_CONTROL, true},
          {VK_SHIFT, true},
          {'Y', true},
          {'Y', false},
          {VK_SHIFT, false},
          {VK_CONTROL, false}});
    // The same key with other modifiers is no press of it.
    play({{VK_CONTROL, true}, {'T', true}, {'T', false}, {VK_CONTROL, false}});
    ASSERT_TRUE(first.settle() && second.settle());
    EXPECT_EQ(first.presses, (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(second.presses, (std::vector<std::size_t>{0, 2}));

    // Given back, the hotkey is free for the other window.
    first.hotkeys.releaseHotkeys();
    EXPECT_EQ(second.hotkeys.registerHotkeys({hotkey("Ctrl+Alt+T")}), std::vector<std::size_t>{});
    chord('T');
    ASSERT_TRUE(first.settle() && second.settle());
    EXPECT_EQ(first.presses, (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(second.presses, (std::vector<std::size_t>{0, 2, 0}));
}

TEST(Win32HotkeysTest, RegisteringAgainReplacesTheHotkeysAndAMessageOfTheOldOnesPressesNothing) {
    Win32Clock clock;
    HotkeyWindow w(clock);
    ASSERT_EQ(w.hotkeys.registerHotkeys({hotkey("Ctrl+Alt+T")}), std::vector<std::size_t>{});
    ASSERT_EQ(w.hotkeys.registerHotkeys({hotkey("Ctrl+Alt+Y"), hotkey("Ctrl+Alt+T")}),
              std::vector<std::size_t>{});
    // Posted for index 0 while it was Ctrl+Alt+T, taken after it became Ctrl+Alt+Y; and the
    // system's own ids.
    PostMessageW(w.hwnd, WM_HOTKEY, 0, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'T'));
    PostMessageW(w.hwnd, WM_HOTKEY, WPARAM(IDHOT_SNAPDESKTOP), 0);
    PostMessageW(w.hwnd, WM_HOTKEY, 5, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'T'));
    chord('T');
    chord('Y');
    ASSERT_TRUE(w.settle());
    EXPECT_EQ(w.presses, (std::vector<std::size_t>{1, 0}));

    w.hotkeys.releaseHotkeys();
    chord('T');
    ASSERT_TRUE(w.settle());
    EXPECT_EQ(w.presses, (std::vector<std::size_t>{1, 0}));
    // Released, the keys can be registered by anyone again.
    HotkeyWindow other(clock);
    EXPECT_EQ(other.hotkeys.registerHotkeys({hotkey("Ctrl+Alt+T"), hotkey("Ctrl+Alt+Y")}),
              std::vector<std::size_t>{});
}

TEST(Win32HotkeysTest, AKeyHeldAndRepeatingIsOnePressAlsoWhenItsMessagesAreTakenLate) {
    Win32Clock clock;
    HotkeyWindow w(clock);
    ASSERT_EQ(w.hotkeys.registerHotkeys({hotkey("Ctrl+Alt+T")}), std::vector<std::size_t>{});
    const auto repeats = [] { play({{'T', true}, {'T', true}, {'T', true}}); };

    // Repeats taken while the key is still down.
    play({{VK_CONTROL, true}, {VK_MENU, true}, {'T', true}});
    repeats();
    ASSERT_TRUE(w.settle());
    repeats();
    ASSERT_TRUE(w.settle());
    play({{'T', false}, {VK_MENU, false}, {VK_CONTROL, false}});
    ASSERT_TRUE(w.settle());
    EXPECT_EQ(w.presses.size(), 1u);
    w.pause(50ms);

    // Repeats and the release, taken only after the release has been seen (the thread was busy
    // meanwhile): still repeats.
    play({{VK_CONTROL, true}, {VK_MENU, true}, {'T', true}});
    ASSERT_TRUE(w.settle());
    repeats();
    play({{'T', false}, {VK_MENU, false}, {VK_CONTROL, false}});
    std::this_thread::sleep_for(50ms); // busy: no message is taken
    ASSERT_TRUE(w.settle());
    EXPECT_EQ(w.presses.size(), 2u);

    // A new press after the release is a press.
    w.pause(50ms);
    chord('T');
    ASSERT_TRUE(w.settle());
    EXPECT_EQ(w.presses.size(), 3u);
}

TEST(Win32HotkeysTest, HeldWhileTheHotkeysKeyOrAnyModifierIsDown) {
    Win32Clock clock;
    HotkeyWindow w(clock);
    const Hotkey ctrlAltT = hotkey("Ctrl+Alt+T");
    EXPECT_FALSE(w.hotkeys.held(ctrlAltT));
    for (WORD vk : {WORD('T'), WORD(VK_LCONTROL), WORD(VK_RCONTROL), WORD(VK_LMENU), WORD(VK_RMENU),
                    WORD(VK_LSHIFT), WORD(VK_RSHIFT), WORD(VK_LWIN), WORD(VK_RWIN)}) {
        SCOPED_TRACE(vk);
        play({{vk, true}});
        EXPECT_TRUE(w.hotkeys.held(ctrlAltT));
        play({{vk, false}});
        EXPECT_FALSE(w.hotkeys.held(ctrlAltT));
    }
    // Another key is no part of it.
    play({{'U', true}});
    EXPECT_FALSE(w.hotkeys.held(ctrlAltT));
    play({{'U', false}});
}

TEST(Win32HotkeysTest, TheWindowsHotkeysAreTheProfilesUntilItClosesAndOneHeldElsewhereIsNamed) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    const std::filesystem::path dir =
        std::filesystem::path(base) / (L"pult-hotkeys-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    Win32Clock clock;
    ManualClock metarClock;
    ScriptedMetarSource metar{metarClock};
    RecordingDesktop desktop;
    HotkeyWindow elsewhere(clock);
    ASSERT_EQ(elsewhere.hotkeys.registerHotkeys({hotkey("Ctrl+Alt+Y")}),
              std::vector<std::size_t>{});

    Profile profile = builtinProfile();
    profile.contacts[0].hotkey = hotkey("Ctrl+Alt+T"); // TGL
    profile.contacts[1].hotkey = hotkey("Ctrl+Alt+Y"); // TOF
    auto form = std::make_unique<Win32Form>(
        clock, metar, desktop, std::move(profile),
        PositionFileSetup{utf8((dir / L"pult-coor.txt").wstring())}, std::string());
    EXPECT_NE(form->text("Label2").find("Ctrl+Alt+Y"), std::string::npos) << form->text("Label2");
    EXPECT_NE(form->toolTipText("Command26").find("Hotkey: Ctrl+Alt+T"), std::string::npos);

    const auto typed = [&] {
        return std::count_if(desktop.ops.begin(), desktop.ops.end(),
                             [](const std::string& op) { return op.rfind("lines ", 0) == 0; });
    };
    chord('T');
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (typed() < 1 && std::chrono::steady_clock::now() < until)
        clock.pumpEvents(10);
    EXPECT_EQ(typed(), 1);
    EXPECT_NE(
        std::find(desktop.ops.begin(), desktop.ops.end(), "lines Contact Tegel Tower on 124.52 x1"),
        desktop.ops.end());

    // Closed, the window gives its hotkeys back.
    SendMessageW(form->window(), WM_CLOSE, 0, 0);
    HotkeyWindow after(clock);
    EXPECT_EQ(after.hotkeys.registerHotkeys({hotkey("Ctrl+Alt+T")}), std::vector<std::size_t>{});
    form.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

} // namespace
