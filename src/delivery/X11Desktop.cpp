// SPDX-License-Identifier: MIT
// Typing on X11. A character that is not on the keyboard map gets a spare key code; the trap is
// that a client looks a key up against the map of the moment it reads the key, not of the
// moment the key was sent. So all of a text's missing characters are bound in one change, the
// keys are sent only after the change has gone out to the clients, and the codes keep their
// characters until the clients have surely read them.
#include "X11Desktop.h"

#include "TextKeys.h"

#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <poll.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long the spare key codes keep their characters after the last text was typed. A client
// reads the new map only when it handles the first key after the change, and on a loaded
// machine that can be long after the keys were sent; putting the map back earlier would turn
// the client's last characters into nothing.
constexpr int kRestoreAfterMs = 1500;

// Upper bound of the wait for the server's notice of our own map change. It comes within one
// round trip on any working server; the bound only keeps a broken one from freezing the panel.
constexpr auto kMappingNotifyTimeout = 250ms;

// When a text needs more missing characters than there are spare codes, it is typed in pieces
// with a map change between them; before rebinding codes the client must have read the keys of
// the piece before. No phrase of the catalogue comes near this.
constexpr auto kPieceSettle = 100ms;

// How long a held modifier key (Shift, Control, AltGr ...) is waited for to be let go before
// typing; a held Shift would turn letters into capitals and a held Control into shortcuts.
constexpr auto kModifierReleaseTimeout = 2000ms;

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
    X11Desktop(Display* dpy, int xkbEventBase) : m_dpy(dpy), m_xkbEventBase(xkbEventBase) {
        m_restoreTimer.setSingleShot(true);
        m_restoreTimer.setInterval(kRestoreAfterMs);
        m_restoreTimer.callOnTimeout([this] { restoreMap(); });
        // Only the notices of map changes are wanted from XKB on this connection.
        XkbSelectEvents(m_dpy, XkbUseCoreKbd, XkbAllEventsMask, XkbMapNotifyMask);
    }

    ~X11Desktop() override {
        restoreMap();
        XCloseDisplay(m_dpy);
        g_display = nullptr;
    }

    PixelPoint cursorPos() override {
        Window root = DefaultRootWindow(m_dpy), r = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(m_dpy, root, &r, &child, &rx, &ry, &wx, &wy, &mask);
        return {rx, ry};
    }

    void setCursorPos(PixelPoint p) override {
        XTestFakeMotionEvent(m_dpy, -1, p.x, p.y, CurrentTime);
        XFlush(m_dpy);
    }

    void leftDown() override { button(true); }
    void leftUp() override { button(false); }

    void typeText(std::string_view utf8) override { type(typableCharacters(utf8)); }

    void pressEnter() override {
        const KeyMap map = readMap();
        const auto index = strokesOnMap(map);
        const auto it = index.find(XK_Return);
        if (it == index.end())
            return;
        const KeyboardState saved = clearKeyboardState();
        send({it->second});
        restoreKeyboardState(saved);
        XFlush(m_dpy);
    }

    void waitProcessed() override { XSync(m_dpy, False); }

    bool keyboardFocusIn(std::uintptr_t nativeWindow) override {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(m_dpy, &focus, &revert);
        if (focus == None || focus == PointerRoot)
            return false;
        Window cur = focus;
        for (int depth = 0; depth < 64 && cur != None; ++depth) {
            if (cur == Window(nativeWindow))
                return true;
            Window root = None, parent = None, *kids = nullptr;
            unsigned n = 0;
            if (!XQueryTree(m_dpy, cur, &root, &parent, &kids, &n))
                return false;
            if (kids)
                XFree(kids);
            if (cur == root)
                return false;
            cur = parent;
        }
        return false;
    }

private:
    struct KeyboardState {
        unsigned clearedLocks = 0;
        int group = 0;
    };

    void button(bool down) {
        XTestFakeButtonEvent(m_dpy, 1, down ? True : False, CurrentTime);
        XFlush(m_dpy);
    }

    KeyMap readMap() {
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
        return m;
    }

    std::vector<KeyCode> modifierCodes() {
        std::vector<KeyCode> codes;
        if (XModifierKeymap* mm = XGetModifierMapping(m_dpy)) {
            for (int i = 0; i < 8 * mm->max_keypermod; ++i)
                if (mm->modifiermap[i])
                    codes.push_back(mm->modifiermap[i]);
            XFreeModifiermap(mm);
        }
        return codes;
    }

    unsigned modifierMaskOf(KeySym sym) {
        unsigned mask = 0;
        const KeyCode code = XKeysymToKeycode(m_dpy, sym);
        if (XModifierKeymap* mm = XGetModifierMapping(m_dpy)) {
            for (int mod = 0; mod < 8; ++mod)
                for (int k = 0; k < mm->max_keypermod; ++k)
                    if (code && mm->modifiermap[mod * mm->max_keypermod + k] == code)
                        mask |= 1u << mod;
            XFreeModifiermap(mm);
        }
        return mask;
    }

    /// Every keysym reachable on the map without modifiers or with Shift alone, leaving out
    /// modifier keys and our own spare codes.
    std::unordered_map<KeySym, Stroke> strokesOnMap(const KeyMap& map) {
        const std::vector<KeyCode> mods = modifierCodes();
        std::unordered_map<KeySym, Stroke> index;
        for (int shift = 0; shift < 2; ++shift)
            for (int code = map.minCode; code <= map.maxCode; ++code) {
                if (std::find(mods.begin(), mods.end(), KeyCode(code)) != mods.end() ||
                    isSpare(code))
                    continue;
                const KeySym s = map.at(code, shift);
                if (s != NoSymbol && !index.count(s))
                    index.emplace(s, Stroke{KeyCode(code), shift == 1});
            }
        if (m_shiftCode == 0)
            m_shiftCode = XKeysymToKeycode(m_dpy, XK_Shift_L);
        if (m_shiftCode == 0)
            m_shiftCode = XKeysymToKeycode(m_dpy, XK_Shift_R);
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
            const auto c = m_spare.charOn(code);
            if (c ? map.at(code, 0) != KeySym(keysymFor(*c)) : !map.empty(code))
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
            const auto c = m_spare.charOn(code);
            if (c) {
                // One level: neither Shift nor any other modifier can change the character.
                int types[XkbNumKbdGroups] = {XkbOneLevelIndex};
                XkbChangeTypesOfKey(xkb, code, 1, XkbGroup1Mask, types, &changes);
                if (KeySym* syms = XkbResizeKeySyms(xkb, code, 1))
                    syms[0] = keysymFor(*c);
            } else {
                XkbChangeTypesOfKey(xkb, code, 0, XkbGroup1Mask, nullptr, &changes);
            }
        }
        std::memset(&changes, 0, sizeof changes);
        changes.changed = XkbKeySymsMask;
        changes.first_key_sym = KeyCode(codes.front());
        changes.num_key_syms = codes.back() - codes.front() + 1;
        drainEvents();
        XkbChangeMap(m_dpy, xkb, &changes);
        XkbFreeKeyboard(xkb, 0, True);
        m_mapChanged = true;
        waitForMappingNotice();
    }

    void drainEvents() {
        while (XPending(m_dpy)) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
        }
    }

    /// The server tells every client of a map change as it makes it; once our own notice is
    /// here, the others' are on their way ahead of any key we send from now on.
    void waitForMappingNotice() {
        XSync(m_dpy, False);
        const auto deadline = Clock::now() + kMappingNotifyTimeout;
        for (;;) {
            while (XPending(m_dpy)) {
                XEvent ev;
                XNextEvent(m_dpy, &ev);
                if (ev.type == MappingNotify) {
                    XRefreshKeyboardMapping(&ev.xmapping);
                    return;
                }
                if (ev.type == m_xkbEventBase &&
                    reinterpret_cast<XkbAnyEvent*>(&ev)->xkb_type == XkbMapNotify)
                    return;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now());
            if (left <= 0ms)
                return;
            pollfd pfd{ConnectionNumber(m_dpy), POLLIN, 0};
            poll(&pfd, 1, int(left.count()));
        }
    }

    void restoreMap() {
        m_restoreTimer.stop();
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
        for (KeyCode code : modifierCodes())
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
        saved.clearedLocks = st.locked_mods & ~modifierMaskOf(XK_Num_Lock);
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

    void send(const std::vector<Stroke>& strokes) {
        bool shiftDown = false;
        for (const Stroke& s : strokes) {
            if (s.shift != shiftDown && m_shiftCode) {
                XTestFakeKeyEvent(m_dpy, m_shiftCode, s.shift ? True : False, CurrentTime);
                shiftDown = s.shift;
            }
            XTestFakeKeyEvent(m_dpy, s.code, True, CurrentTime);
            XTestFakeKeyEvent(m_dpy, s.code, False, CurrentTime);
        }
        if (shiftDown)
            XTestFakeKeyEvent(m_dpy, m_shiftCode, False, CurrentTime);
    }

    void type(const std::u32string& text) {
        if (text.empty())
            return;
        m_restoreTimer.stop();
        const KeyMap map = readMap();
        findSpareCodes(map);
        const auto index = strokesOnMap(map);
        const auto onMap = [&](char32_t c) { return index.count(keysymFor(c)) > 0; };
        const KeyboardState saved = clearKeyboardState();
        for (const std::u32string& piece : splitForSpareKeys(text, onMap, m_spare.capacity())) {
            const std::u32string missing = missingCharacters(piece, onMap);
            std::vector<int> wasBound;
            for (int code : m_spare.codes())
                if (m_spare.charOn(code))
                    wasBound.push_back(code);
            const std::vector<int> changed = m_spare.bind(missing);
            if (!changed.empty()) {
                // A code that changes its character may still have keys of ours on their way
                // to the client; give it time to read them first.
                const bool rebinds = std::any_of(changed.begin(), changed.end(), [&](int c) {
                    return std::find(wasBound.begin(), wasBound.end(), c) != wasBound.end();
                });
                if (rebinds) {
                    XSync(m_dpy, False);
                    std::this_thread::sleep_until(m_lastKeysSent + kPieceSettle);
                }
                writeSpareCodes();
            }
            std::vector<Stroke> strokes;
            strokes.reserve(piece.size());
            for (char32_t c : piece) {
                if (const auto it = index.find(keysymFor(c)); it != index.end())
                    strokes.push_back(it->second);
                else if (const auto code = m_spare.codeFor(c))
                    strokes.push_back({KeyCode(*code), false});
                // else: the server has no spare code at all; the character cannot be typed
            }
            send(strokes);
            XFlush(m_dpy);
            m_lastKeysSent = Clock::now();
        }
        restoreKeyboardState(saved);
        XFlush(m_dpy);
        if (m_mapChanged)
            m_restoreTimer.start();
    }

    Display* m_dpy;
    int m_xkbEventBase;
    SpareKeys m_spare;
    bool m_mapChanged = false;
    Clock::time_point m_lastKeysSent{};
    KeyCode m_shiftCode = 0;
    QTimer m_restoreTimer;
};

} // namespace

std::unique_ptr<Desktop> createX11Desktop(const char* displayName) {
    if (g_display)
        return nullptr; // one at a time: the error handler knows one connection
    int xkbEvent = 0, xkbError = 0, major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
    Display* dpy = XkbOpenDisplay(displayName, &xkbEvent, &xkbError, &major, &minor, &reason);
    if (!dpy)
        return nullptr;
    int ev = 0, err = 0, maj = 0, min = 0;
    if (!XTestQueryExtension(dpy, &ev, &err, &maj, &min)) {
        XCloseDisplay(dpy);
        return nullptr;
    }
    g_display = dpy;
    XErrorHandler previous = XSetErrorHandler(ignoreOwnErrors);
    if (previous != ignoreOwnErrors)
        g_previousHandler = previous;
    return std::make_unique<X11Desktop>(dpy, xkbEvent);
}
