// SPDX-License-Identifier: MIT
// Typing on X11. A character that is not on the keyboard map gets a spare key code (two per
// code: one without and one with Shift); the trap is that a client looks a key up against the
// map of the moment it reads the key, not of the moment the key was sent. So all of a text's
// missing characters are bound in one change, the keys are sent only after the change has gone
// out to the clients, and the codes keep their characters for as long as the panel runs: a
// client may read its keys seconds late. A code changes its character only when a later text
// needs more characters than there are spare keys, and the map is put back when the desktop
// goes.
#include "X11Desktop.h"

#include "TextKeys.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Upper bound of the wait for the server's notice of our own map change. It comes within one
// round trip on any working server; the bound only keeps a broken one from freezing the panel.
constexpr auto kMappingNotifyTimeout = 250ms;

// When a text needs more missing characters than there are spare keys, a code is rebound while
// keys of the text before may still be on their way; the client is given this long to read
// them first. With two levels per code no phrase comes near this.
constexpr auto kRebindSettle = 100ms;

// How long a held modifier key (Shift, Control, AltGr ...) is waited for to be let go before
// typing; a held Shift would turn letters into capitals and a held Control into shortcuts.
constexpr auto kModifierReleaseTimeout = 2000ms;

// Upper bound of the wait for the pointer to be reported where it was put; a pointer confined
// elsewhere by another program's grab never gets there.
constexpr auto kPointerMoveTimeout = 200ms;

// Upper bound of the wait for the server to have handled our requests, and of the retries of
// the pointer grab while a window manager still holds the pointer after a click: it holds it
// until it has dealt with the click, which on a loaded machine takes a good part of a second.
// Given up too early, the hold would be gone while the panel types.
constexpr auto kRoundTripTimeout = 2000ms;
constexpr auto kGrabTimeout = 2000ms;

// Keys in one stretch of a burst; the caller's event loop gets a turn after each. At the
// server's pace a stretch takes a few milliseconds, so the panel stays responsive through ten
// lines.
constexpr std::size_t kKeysPerTurn = 64;

constexpr std::size_t kMaxSpareCodes = 32;

Display* g_display = nullptr; // ours, so its errors are ours to ignore
XErrorHandler g_previousHandler = nullptr;

// A window can vanish between two requests (a client closing while the focus is traced);
// Xlib's default handler would end the program for that.
int ignoreOwnErrors(Display* d, XErrorEvent* e) {
    if (d == g_display)
        return 0;
    return g_previousHandler ? g_previousHandler(d, e) : 0;
}

struct KeyMap {
    int minCode = 8, maxCode = 255, perCode = 0;
    std::vector<KeySym> syms;

    KeySym at(int code, int col) const {
        if (code < minCode || code > maxCode || col >= perCode)
            return NoSymbol;
        return syms[std::size_t((code - minCode) * perCode + col)];
    }
    bool empty(int code) const {
        for (int c = 0; c < perCode; ++c)
            if (at(code, c) != NoSymbol)
                return false;
        return true;
    }
};

struct Stroke {
    KeyCode code;
    bool shift;
};

class X11Desktop final : public Desktop {
public:
    explicit X11Desktop(std::string displayName) : m_name(std::move(displayName)) {}

    ~X11Desktop() override {
        if (!m_dpy)
            return;
        restoreMap();
        if (m_holding)
            XUngrabPointer(m_dpy, CurrentTime);
        XCloseDisplay(m_dpy);
        g_display = nullptr;
    }

    PixelPoint cursorPos() override {
        if (!open())
            return m_target;
        Window root = DefaultRootWindow(m_dpy), r = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(m_dpy, root, &r, &child, &rx, &ry, &wx, &wy, &mask);
        return {rx, ry};
    }

    void setCursorPos(PixelPoint p) override {
        m_target = p;
        if (!open())
            return;
        XTestFakeMotionEvent(m_dpy, -1, p.x, p.y, CurrentTime);
        // The query goes after the motion, so its answer normally already says "there".
        const auto deadline = Clock::now() + kPointerMoveTimeout;
        while (cursorPos() != p && Clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }

    void leftDown() override {
        if (!open())
            return;
        if (m_holding) {
            // The click must reach the window under the pointer, so the hold lets go for it,
            // and the pointer goes back where it was put should the user have moved it.
            XUngrabPointer(m_dpy, CurrentTime);
            XTestFakeMotionEvent(m_dpy, -1, m_target.x, m_target.y, CurrentTime);
        }
        XTestFakeButtonEvent(m_dpy, 1, True, CurrentTime);
        XFlush(m_dpy);
    }

    void leftUp() override {
        if (!open())
            return;
        XTestFakeButtonEvent(m_dpy, 1, False, CurrentTime);
        if (m_holding)
            m_holding = grab();
        XFlush(m_dpy);
    }

    void typeText(std::string_view utf8) override { type(typableCharacters(utf8)); }
    void pressEnter() override { type(U"\n"); }

    void typeLines(std::string_view utf8, int times) override {
        const std::u32string line = typableCharacters(utf8) + U'\n';
        std::u32string all;
        for (int i = 0; i < times; ++i)
            all += line;
        type(all);
    }

    void waitProcessed() override {
        if (open())
            roundTrip(true);
    }

    bool keyboardFocusIn(std::uintptr_t nativeWindow) override {
        if (!open())
            return false;
        const Window focus = focusWindow();
        return focus != None && focus != PointerRoot && within(focus, Window(nativeWindow));
    }

    bool keyboardFocusAt(PixelPoint p) override {
        if (!open())
            return true;
        const Window focus = focusWindow();
        if (focus == None)
            return false;
        Window root = DefaultRootWindow(m_dpy), top = None;
        int x = 0, y = 0;
        if (!XTranslateCoordinates(m_dpy, root, root, p.x, p.y, &x, &y, &top) || top == None)
            return false;
        // With the focus following the pointer, keys go to the window under it, and the
        // pointer stands on the input line while the keys are sent.
        return focus == PointerRoot || within(focus, top);
    }

    bool holdPointer() override {
        if (!open())
            return false;
        m_pressed.clear();
        m_leftDownInHold = false;
        m_holding = grab();
        return m_holding;
    }

    std::vector<PixelPoint> releasePointer() override {
        if (m_dpy && m_holding) {
            // Ungrabbed first: a press the server hands to the grab just before it ends is
            // then in by the end of the round trip, instead of waiting unread for the next
            // delivery to be played after it.
            XUngrabPointer(m_dpy, CurrentTime);
            roundTrip(false);
            m_holding = false;
        }
        return std::exchange(m_pressed, {});
    }

private:
    struct KeyboardState {
        unsigned clearedLocks = 0;
        int group = 0;
    };

    /// Opens the connection at the first use, so that start-up does not pay for it.
    bool open() {
        if (m_dpy)
            return true;
        if (m_openFailed || g_display) // one at a time: the error handler knows one connection
            return false;
        m_openFailed = true;
        int xkbEvent = 0, xkbError = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        int reason = 0;
        Display* dpy = XkbOpenDisplay(m_name.empty() ? nullptr : m_name.c_str(), &xkbEvent,
                                      &xkbError, &major, &minor, &reason);
        if (!dpy)
            return false;
        int ev = 0, err = 0, maj = 0, min = 0;
        if (!XTestQueryExtension(dpy, &ev, &err, &maj, &min)) {
            XCloseDisplay(dpy);
            return false;
        }
        g_display = dpy;
        XErrorHandler previous = XSetErrorHandler(ignoreOwnErrors);
        if (previous != ignoreOwnErrors)
            g_previousHandler = previous;
        m_dpy = dpy;
        m_xkbEventBase = xkbEvent;
        m_openFailed = false;
        // Only the notices of map changes are wanted from XKB on this connection.
        XkbSelectEvents(m_dpy, XkbUseCoreKbd, XkbAllEventsMask, XkbMapNotifyMask);
        // A window of our own that messages to ourselves go through, to learn without blocking
        // when the server has handled everything before them.
        XSetWindowAttributes attrs{};
        m_marker = XCreateWindow(m_dpy, DefaultRootWindow(m_dpy), -1, -1, 1, 1, 0, 0, InputOnly,
                                 CopyFromParent, 0, &attrs);
        return true;
    }

    Window focusWindow() {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(m_dpy, &focus, &revert);
        return focus;
    }

    /// Whether the window is `ancestor` or lies inside it.
    bool within(Window w, Window ancestor) {
        for (int depth = 0; depth < 64 && w != None; ++depth) {
            if (w == ancestor)
                return true;
            Window root = None, parent = None, *kids = nullptr;
            unsigned n = 0;
            if (!XQueryTree(m_dpy, w, &root, &parent, &kids, &n))
                return false;
            if (kids)
                XFree(kids);
            if (w == root)
                return false;
            w = parent;
        }
        return false;
    }

    /// Grabs the pointer for the hold; the window manager may still hold it for a moment.
    bool grab() {
        const auto deadline = Clock::now() + kGrabTimeout;
        for (;;) {
            const int r = XGrabPointer(m_dpy, DefaultRootWindow(m_dpy), False,
                                       ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                                       GrabModeAsync, None, None, CurrentTime);
            if (r == GrabSuccess)
                return true;
            if (Clock::now() >= deadline)
                return false;
            if (whileWaiting)
                whileWaiting();
            // After our own click the window manager lets go within a fraction of a millisecond.
            std::this_thread::sleep_for(200us);
        }
    }

    void handle(XEvent& ev) {
        if (ev.type == MappingNotify) {
            XRefreshKeyboardMapping(&ev.xmapping);
            noteMapChange();
        } else if (ev.type == m_xkbEventBase &&
                   reinterpret_cast<XkbAnyEvent*>(&ev)->xkb_type == XkbMapNotify) {
            noteMapChange();
        } else if (ev.type == ButtonPress && ev.xbutton.button == Button1) {
            m_pressed.push_back({ev.xbutton.x_root, ev.xbutton.y_root});
            m_leftDownInHold = true;
        } else if (ev.type == ButtonRelease && ev.xbutton.button == Button1) {
            // The press itself reached a window just before the hold began; the window never
            // gets this release, so the press is the hold's to hand on.
            if (!m_leftDownInHold)
                m_pressed.push_back({ev.xbutton.x_root, ev.xbutton.y_root});
            m_leftDownInHold = false;
        } else if (ev.type == ClientMessage && ev.xclient.window == m_marker) {
            m_markerSeen = std::max(m_markerSeen, ev.xclient.data.l[0]);
        }
    }

    void noteMapChange() {
        m_map.reset();
        ++m_mapNotices;
    }

    void handlePending() {
        while (XPending(m_dpy)) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            handle(ev);
        }
    }

    /// Returns once the server has handled every request sent so far. With `pump`, the caller's
    /// event loop runs meanwhile.
    void roundTrip(bool pump) {
        if (!pump || !whileWaiting) {
            XSync(m_dpy, False);
            handlePending();
            return;
        }
        awaitMarker(sendMarker());
    }

    /// Sends ourselves a message that comes back once the server has handled every request
    /// before it; returns its number.
    long sendMarker() {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = m_marker;
        e.xclient.message_type = XA_INTEGER;
        e.xclient.format = 32;
        e.xclient.data.l[0] = ++m_markerSent;
        XSendEvent(m_dpy, m_marker, False, NoEventMask, &e);
        XFlush(m_dpy);
        return m_markerSent;
    }

    /// Waits for the message of that number, letting the caller's event loop run meanwhile.
    void awaitMarker(long serial) {
        const auto deadline = Clock::now() + kRoundTripTimeout;
        for (;;) {
            handlePending();
            if (m_markerSeen >= serial || Clock::now() >= deadline)
                return;
            if (whileWaiting)
                whileWaiting();
            pollfd pfd{ConnectionNumber(m_dpy), POLLIN, 0};
            poll(&pfd, 1, 1);
        }
    }

    /// The keyboard map as the server has it, read again only after a notice of a change.
    const KeyMap& keyMap() {
        handlePending();
        if (m_map)
            return *m_map;
        KeyMap m;
        XDisplayKeycodes(m_dpy, &m.minCode, &m.maxCode);
        KeySym* syms =
            XGetKeyboardMapping(m_dpy, KeyCode(m.minCode), m.maxCode - m.minCode + 1, &m.perCode);
        if (syms) {
            m.syms.assign(syms, syms + std::size_t((m.maxCode - m.minCode + 1) * m.perCode));
            XFree(syms);
        } else {
            m.perCode = 0;
        }
        m_modifiers.clear();
        m_numLockMask = 0;
        const KeyCode numLock = XKeysymToKeycode(m_dpy, XK_Num_Lock);
        if (XModifierKeymap* mm = XGetModifierMapping(m_dpy)) {
            for (int i = 0; i < 8 * mm->max_keypermod; ++i)
                if (const KeyCode code = mm->modifiermap[i]) {
                    m_modifiers.push_back(code);
                    if (code == numLock)
                        m_numLockMask |= 1u << (i / mm->max_keypermod);
                }
            XFreeModifiermap(mm);
        }
        m_shiftCode = XKeysymToKeycode(m_dpy, XK_Shift_L);
        if (m_shiftCode == 0)
            m_shiftCode = XKeysymToKeycode(m_dpy, XK_Shift_R);
        m_map = std::move(m);
        return *m_map;
    }

    /// Every keysym reachable on the map without modifiers or with Shift alone, leaving out
    /// modifier keys and our own spare codes.
    std::unordered_map<KeySym, Stroke> strokesOnMap(const KeyMap& map) const {
        std::unordered_map<KeySym, Stroke> index;
        for (int shift = 0; shift < 2; ++shift)
            for (int code = map.minCode; code <= map.maxCode; ++code) {
                if (std::find(m_modifiers.begin(), m_modifiers.end(), KeyCode(code)) !=
                        m_modifiers.end() ||
                    isSpare(code))
                    continue;
                const KeySym s = map.at(code, shift);
                if (s != NoSymbol && !index.count(s))
                    index.emplace(s, Stroke{KeyCode(code), shift == 1});
            }
        return index;
    }

    bool isSpare(int code) const {
        const auto& c = m_spare.codes();
        return std::find(c.begin(), c.end(), code) != c.end();
    }

    /// Takes the key codes without any symbol as spare codes (the highest first, where other
    /// programs that bind keys look last), unless the codes taken before are still free or
    /// still carry our characters.
    void findSpareCodes(const KeyMap& map) {
        bool stillOurs = m_spare.capacity() > 0;
        for (int code : m_spare.codes()) {
            const auto plain = m_spare.charOn(code, 0), shifted = m_spare.charOn(code, 1);
            if (plain ? map.at(code, 0) != KeySym(keysymFor(*plain))
                      : !shifted && !map.empty(code))
                stillOurs = false;
            if (shifted && map.at(code, 1) != KeySym(keysymFor(*shifted)))
                stillOurs = false;
        }
        if (stillOurs)
            return;
        std::vector<int> codes;
        for (int code = map.maxCode; code >= map.minCode && codes.size() < kMaxSpareCodes; --code)
            if (map.empty(code))
                codes.push_back(code);
        std::sort(codes.begin(), codes.end());
        m_spare = SpareKeys(std::move(codes));
        m_mapChanged = false;
    }

    /// Writes the bindings into the spare codes in one change of the keyboard map. The spare
    /// codes lie scattered between ordinary keys, and the core request would recompute the
    /// XKB types of every key in its range; the XKB request sends the keys in between back
    /// exactly as the server has them.
    void writeSpareCodes() {
        const auto& codes = m_spare.codes();
        if (codes.empty())
            return;
        XkbDescPtr xkb = XkbGetMap(m_dpy, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        if (!xkb)
            return;
        XkbMapChangesRec changes{};
        for (int code : codes) {
            const auto plain = m_spare.charOn(code, 0), shifted = m_spare.charOn(code, 1);
            // Emptied first: changing the width of a key that has symbols would make Xlib look
            // at key actions, which we do not fetch.
            int types[XkbNumKbdGroups] = {shifted ? XkbTwoLevelIndex : XkbOneLevelIndex};
            XkbChangeTypesOfKey(xkb, code, 0, XkbGroup1Mask, types, &changes);
            if (!plain && !shifted)
                continue;
            // One level, or two with Shift alone choosing the second: Caps Lock and every other
            // modifier leave the character as it is.
            XkbChangeTypesOfKey(xkb, code, 1, XkbGroup1Mask, types, &changes);
            if (KeySym* syms = XkbResizeKeySyms(xkb, code, shifted ? 2 : 1)) {
                syms[0] = plain ? KeySym(keysymFor(*plain)) : NoSymbol;
                if (shifted)
                    syms[1] = keysymFor(*shifted);
            }
        }
        std::memset(&changes, 0, sizeof changes);
        changes.changed = XkbKeySymsMask;
        changes.first_key_sym = KeyCode(codes.front());
        changes.num_key_syms = codes.back() - codes.front() + 1;
        handlePending();
        const unsigned long noticesBefore = m_mapNotices;
        XkbChangeMap(m_dpy, xkb, &changes);
        XkbFreeKeyboard(xkb, 0, True);
        m_mapChanged = true;
        waitForMappingNotice(noticesBefore);
    }

    /// The server tells every client of a map change as it makes it; once our own notice is
    /// here, the others' are on their way ahead of any key we send from now on.
    void waitForMappingNotice(unsigned long noticesBefore) {
        XSync(m_dpy, False);
        const auto deadline = Clock::now() + kMappingNotifyTimeout;
        for (;;) {
            handlePending();
            if (m_mapNotices != noticesBefore)
                return;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms)
                return;
            pollfd pfd{ConnectionNumber(m_dpy), POLLIN, 0};
            poll(&pfd, 1, int(left.count()));
        }
    }

    void restoreMap() {
        if (!m_mapChanged)
            return;
        m_spare.clear();
        writeSpareCodes();
        m_mapChanged = false;
        XSync(m_dpy, False);
    }

    /// Lets go of what would change a character: waits for held modifier keys to be released,
    /// and unlocks Caps Lock (and any other lock but Num Lock) and the layout group until the
    /// text is typed.
    KeyboardState clearKeyboardState() {
        KeyboardState saved;
        // Modifier keys held through XTest (by another program) can be released by us.
        char keys[32] = {};
        XQueryKeymap(m_dpy, keys);
        for (KeyCode code : m_modifiers)
            if (keys[code / 8] & (1 << (code % 8)))
                XTestFakeKeyEvent(m_dpy, code, False, CurrentTime);
        XkbStateRec st{};
        XkbGetState(m_dpy, XkbUseCoreKbd, &st);
        const auto deadline = Clock::now() + kModifierReleaseTimeout;
        while (st.base_mods != 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
            XkbGetState(m_dpy, XkbUseCoreKbd, &st);
        }
        if (st.latched_mods)
            XkbLatchModifiers(m_dpy, XkbUseCoreKbd, st.latched_mods, 0);
        saved.clearedLocks = st.locked_mods & ~m_numLockMask;
        if (saved.clearedLocks)
            XkbLockModifiers(m_dpy, XkbUseCoreKbd, saved.clearedLocks, 0);
        saved.group = st.locked_group;
        if (saved.group)
            XkbLockGroup(m_dpy, XkbUseCoreKbd, 0);
        return saved;
    }

    void restoreKeyboardState(const KeyboardState& saved) {
        if (saved.clearedLocks)
            XkbLockModifiers(m_dpy, XkbUseCoreKbd, saved.clearedLocks, saved.clearedLocks);
        if (saved.group)
            XkbLockGroup(m_dpy, XkbUseCoreKbd, unsigned(saved.group));
    }

    /// Sends the keys as one burst. The caller's event loop gets a turn after each stretch of
    /// keys while the server works through the next one, so neither waits for the other.
    void send(const std::vector<Stroke>& strokes) {
        bool shiftDown = false;
        long previous = 0;
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            const Stroke& s = strokes[i];
            if (s.shift != shiftDown && m_shiftCode) {
                XTestFakeKeyEvent(m_dpy, m_shiftCode, s.shift ? True : False, CurrentTime);
                shiftDown = s.shift;
            }
            XTestFakeKeyEvent(m_dpy, s.code, True, CurrentTime);
            XTestFakeKeyEvent(m_dpy, s.code, False, CurrentTime);
            if ((i + 1) % kKeysPerTurn == 0 && i + 1 < strokes.size()) {
                const long sent = sendMarker();
                if (previous)
                    awaitMarker(previous);
                previous = sent;
            }
        }
        if (shiftDown)
            XTestFakeKeyEvent(m_dpy, m_shiftCode, False, CurrentTime);
        XFlush(m_dpy);
    }

    /// Types the characters; a line feed stands for Enter.
    void type(const std::u32string& text) {
        if (text.empty() || !open())
            return;
        const KeyMap map = keyMap();
        findSpareCodes(map);
        const auto index = strokesOnMap(map);
        const auto returnKey = index.find(XK_Return);
        const auto onMap = [&](char32_t c) {
            return c == U'\n' || index.count(keysymFor(c)) > 0;
        };
        const KeyboardState saved = clearKeyboardState();
        for (const std::u32string& piece : splitForSpareKeys(text, onMap, m_spare.capacity())) {
            const std::u32string missing = missingCharacters(piece, onMap);
            std::vector<int> wasBound;
            for (int code : m_spare.codes())
                if (m_spare.charOn(code, 0) || m_spare.charOn(code, 1))
                    wasBound.push_back(code);
            const std::vector<int> changed = m_spare.bind(missing);
            if (!changed.empty()) {
                const bool rebinds = std::any_of(changed.begin(), changed.end(), [&](int c) {
                    return std::find(wasBound.begin(), wasBound.end(), c) != wasBound.end();
                });
                if (rebinds) {
                    XSync(m_dpy, False);
                    std::this_thread::sleep_until(m_lastKeysSent + kRebindSettle);
                }
                writeSpareCodes();
            }
            std::vector<Stroke> strokes;
            strokes.reserve(piece.size());
            for (char32_t c : piece) {
                if (c == U'\n') {
                    if (returnKey != index.end())
                        strokes.push_back(returnKey->second);
                } else if (const auto it = index.find(keysymFor(c)); it != index.end()) {
                    strokes.push_back(it->second);
                } else if (const auto key = m_spare.keyFor(c)) {
                    strokes.push_back({KeyCode(key->code), key->level == 1});
                }
                // else: the server has no spare code at all; the character cannot be typed
            }
            send(strokes);
            m_lastKeysSent = Clock::now();
        }
        restoreKeyboardState(saved);
        XFlush(m_dpy);
    }

    std::string m_name;
    Display* m_dpy = nullptr;
    bool m_openFailed = false;
    int m_xkbEventBase = 0;
    Window m_marker = None;
    long m_markerSent = 0, m_markerSeen = 0;

    std::optional<KeyMap> m_map;
    std::vector<KeyCode> m_modifiers;
    unsigned m_numLockMask = 0;
    KeyCode m_shiftCode = 0;
    unsigned long m_mapNotices = 0;
    SpareKeys m_spare;
    bool m_mapChanged = false;
    Clock::time_point m_lastKeysSent{};

    PixelPoint m_target;
    bool m_holding = false;
    bool m_leftDownInHold = false;
    std::vector<PixelPoint> m_pressed;
};

} // namespace

std::unique_ptr<Desktop> createX11Desktop(const char* displayName) {
    return std::make_unique<X11Desktop>(displayName ? displayName : "");
}
