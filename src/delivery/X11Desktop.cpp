// SPDX-License-Identifier: MIT
// Typing on X11. A character that is not on the keyboard map gets a key on a spare key code (up
// to four groups of two levels on each). The trap is that a client looks a key up against the
// map of the moment it reads the key, not of the moment the key was sent. So all of a text's
// missing characters are bound in one change, the keys are sent only after the change has gone
// out to the clients, and a key keeps its character until the keys typed with it are certainly
// read: it is bound again only after it has not been typed with for longer than any client is
// allowed to take to read. The map is the display's: what a panel binds it records on the root
// window, a panel starting puts back the codes of one that was killed, two panels type one at a
// time, and each puts back exactly what it bound when it goes.
#include "X11Desktop.h"

#include "KeyMapLedger.h"
#include "TextKeys.h"
#include "Utf8Text.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Upper bound of the wait for the server's notice of our own map change. It comes within one
// round trip on any working server; the bound only keeps a broken one from freezing the panel.
constexpr auto kMappingNotifyTimeout = 250ms;

// How long a key keeps its character after it was last typed with: the longest a client may
// take to read its keys (a busy or briefly stopped one reads seconds late). A text that needs
// more characters than the panel's free keys waits for this, never rebinds a key sooner.
constexpr auto kReadDelay = 5000ms;

// Upper bound of the wait for another panel on the display to finish its delivery. One takes
// at most its focus wait, a wait for keys to be read and the typing.
constexpr auto kTurnTimeout = 10000ms;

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

// A program under wine reads a key by the name (a virtual key) it gave the key's code when it
// last read the map, and looks the character up in the first group alone: the group it
// applies is that of the last key it was sent, not of the key at hand. It names the codes
// without a name of their own in the order of the codes, from a pool that the keys of an
// ordinary map nearly use up; the lowest spare codes come early enough to get one (on a US map
// the seventh of them still does, the ninth no longer). So a window under wine gets its
// characters in the first group of the lowest six codes only, and one code never carries a
// character in its second level alone.
constexpr SpareSlots::Reach kWineReach{1, 6};

// Upper bound of the wait for a window under wine to answer a ping: it answers once it has
// handled the events before it, which a busy program does late.
constexpr auto kPingTimeout = 2000ms;

// How many times the click on the input line is made again when a press elsewhere took the
// focus in the moment the hold let go for it.
constexpr int kClicksAgain = 2;

Display* g_display = nullptr; // ours, so its errors are ours to ignore
XErrorHandler g_previousHandler = nullptr;
unsigned long g_lastErrorSerial = 0; // of the last request of ours the server refused

// A window can vanish between two requests (a client closing while the focus is traced);
// Xlib's default handler would end the program for that.
int ignoreOwnErrors(Display* d, XErrorEvent* e) {
    if (d == g_display) {
        g_lastErrorSerial = std::max(g_lastErrorSerial, e->serial);
        return 0;
    }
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
    int group = 0;
};

/// The symbols of a key as the server has it, two a group (empty for a key without any), in the
/// form the ledger and SpareSlots::symsOf() use.
std::vector<std::uint32_t> symsOn(XkbDescPtr xkb, int code) {
    if (code < xkb->min_key_code || code > xkb->max_key_code)
        return {};
    const int groups = XkbKeyNumGroups(xkb, code), width = XkbKeyGroupsWidth(xkb, code);
    std::vector<std::uint32_t> syms(std::size_t(groups * SpareSlots::kLevels), 0);
    bool any = false;
    for (int g = 0; g < groups; ++g)
        for (int l = 0; l < width; ++l) {
            const KeySym sym = XkbKeySymEntry(xkb, code, l, g);
            if (sym == NoSymbol)
                continue;
            any = true;
            if (l >= SpareSlots::kLevels)
                syms.push_back(std::uint32_t(sym)); // more levels than ours: never equal
            else
                syms[std::size_t(g * SpareSlots::kLevels + l)] = std::uint32_t(sym);
        }
    return any ? syms : std::vector<std::uint32_t>{};
}

/// Whether a key as the server has it carries the symbols written to it. A server that derives
/// a key's levels from the core map fills in what was left empty (the capital of a lone letter,
/// a copy of the first group in an empty one); those levels are never typed with.
bool carries(const std::vector<std::uint32_t>& server, const std::vector<std::uint32_t>& written) {
    if (written.empty())
        return server.empty();
    for (std::size_t i = 0; i < written.size(); ++i)
        if (written[i] && (i >= server.size() || server[i] != written[i]))
            return false;
    return true;
}

/// The characters as the message line shows them, a space between each.
std::string shown(std::u32string_view chars) {
    std::string utf8;
    for (char32_t c : chars) {
        if (!utf8.empty())
            utf8 += ' ';
        appendUtf8(utf8, c);
    }
    return utf8;
}

class X11Desktop final : public Desktop {
  public:
    /// The connection opens at once: what a killed panel left held or bound goes back at start,
    /// whether or not this one ever types.
    explicit X11Desktop(std::string displayName) : m_name(std::move(displayName)) { open(); }

    ~X11Desktop() override {
        if (!m_dpy)
            return;
        if (m_holding)
            XUngrabPointer(m_dpy, CurrentTime);
        syncKeys(nullptr, /*putBack=*/true);
        releaseTurn();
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

    bool movePointerFrom(PixelPoint from, PixelPoint to) override {
        if (!open())
            return false;
        // The server moves it only while it stands in that one pixel: no move of the user's
        // comes between the test and the move.
        const Window root = DefaultRootWindow(m_dpy);
        XWarpPointer(m_dpy, root, root, from.x, from.y, 1, 1, to.x, to.y);
        if (cursorPos() != to)
            return false;
        m_target = to;
        return true;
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
        m_clicksAgain = m_holding ? kClicksAgain : 0;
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
        m_panelWindow = Window(nativeWindow);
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
        const bool there = focus == PointerRoot || within(focus, top);
        // The hold lets go for the click; a press on another program's window that falls
        // into that moment (another panel's, say) takes the focus there. Presses during a
        // delivery move no focus, so the click is made again.
        if (!there && m_clicksAgain > 0 && m_panelWindow != None && !within(focus, m_panelWindow) &&
            clientWindow(topLevel(focus)) != None) {
            const int left = m_clicksAgain - 1;
            setCursorPos(p);
            leftDown();
            leftUp();
            m_clicksAgain = left;
        }
        return there;
    }

    /// The child of the root window that holds `w`.
    Window topLevel(Window w) {
        const Window root = DefaultRootWindow(m_dpy);
        for (int depth = 0; depth < 64 && w != None; ++depth) {
            Window r = None, parent = None, *kids = nullptr;
            unsigned n = 0;
            if (!XQueryTree(m_dpy, w, &r, &parent, &kids, &n))
                return None;
            if (kids)
                XFree(kids);
            if (parent == root || parent == None)
                return w;
            w = parent;
        }
        return None;
    }

    bool holdPointer() override {
        m_problem.reset();
        m_notice.reset();
        if (!open())
            return false;
        // The delivery's turn on the display, from before its click until it is done: another
        // panel's click would take the focus in the middle of this one's keys.
        if (!m_turn && !takeTurn())
            return false;
        m_turnOfHold = true;
        // A panel killed since may have left Shift down or a group locked: the click would
        // be a shifted one, which no window manager takes for a focus click.
        syncKeys(nullptr, /*putBack=*/false);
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
        if (m_turnOfHold) {
            releaseTurn();
            m_turnOfHold = false;
        }
        // A press on another panel was meant for it: it gets it now, and takes its turn.
        if (m_dpy)
            for (PixelPoint p : m_pressed)
                if (onAnotherPanel(p))
                    clickFor(p);
        return std::exchange(m_pressed, {});
    }

    std::optional<std::string> deliveryProblem() const override {
        return m_problem ? m_problem : m_notice;
    }

    void releaseWhatTheGoneHeld() override {
        if (!open())
            return;
        // Asked before every press: the map is read and brought into line only when a panel
        // that is gone did leave something held.
        std::map<std::uint32_t, bool> alive;
        const std::vector<HeldEntry> held = readHeld();
        if (std::any_of(held.begin(), held.end(), [&](const HeldEntry& e) {
                return e.owner != m_ownerAtom && !isAlive(alive, e.owner);
            }))
            syncKeys(nullptr, /*putBack=*/false);
    }

    void passPress(PixelPoint p) override {
        if (m_dpy && onAnotherPanel(p))
            clickFor(p);
    }

  private:
    struct KeyboardState {
        unsigned clearedLocks = 0;
        int group = 0;
    };

    /// Opens the connection, once.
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
        g_lastErrorSerial = 0; // the serials of a new connection start afresh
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
        // A name of this panel's own, owned as a selection while its connection lasts: the
        // ledger's entries under it are a live panel's for as long as it has an owner.
        const std::string me = "_BERLIN_PULT_PANEL_" + std::to_string(::getpid()) + "_" +
                               std::to_string(m_marker) + "_" +
                               std::to_string(Clock::now().time_since_epoch().count());
        m_ownerAtom = XInternAtom(m_dpy, me.c_str(), False);
        m_turnAtom = XInternAtom(m_dpy, "_BERLIN_PULT_DELIVERY", False);
        m_ledgerAtom = XInternAtom(m_dpy, "_BERLIN_PULT_SPARE_KEYS", False);
        m_heldAtom = XInternAtom(m_dpy, "_BERLIN_PULT_HELD_KEYS", False);
        m_protocolsAtom = XInternAtom(m_dpy, "WM_PROTOCOLS", False);
        m_pingAtom = XInternAtom(m_dpy, "_NET_WM_PING", False);
        // A ping's answer goes to the root window, for those that listen for its children.
        XSelectInput(m_dpy, DefaultRootWindow(m_dpy), SubstructureNotifyMask);
        XSetSelectionOwner(m_dpy, m_ownerAtom, m_marker, CurrentTime);
        // Codes left bound and keys left held by a panel that was killed go back now, before
        // anything is typed.
        syncKeys(nullptr, /*putBack=*/false);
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

    /// The client window (the one the window manager keeps WM_STATE on) at or under `w`.
    Window clientWindow(Window w, int depth = 0) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom wmState = XInternAtom(m_dpy, "WM_STATE", False);
        if (XGetWindowProperty(m_dpy, w, wmState, 0, 0, False, AnyPropertyType, &type, &format, &n,
                               &after, &data) == Success &&
            data)
            XFree(data);
        if (type != None || depth > 4)
            return type != None ? w : None;
        Window root = None, parent = None, *kids = nullptr;
        unsigned count = 0;
        Window found = None;
        if (XQueryTree(m_dpy, w, &root, &parent, &kids, &count)) {
            for (unsigned i = count; i-- > 0 && found == None;)
                found = clientWindow(kids[i], depth + 1);
            if (kids)
                XFree(kids);
        }
        return found;
    }

    std::string windowClass(Window w) {
        XClassHint hint{};
        std::string out;
        if (w != None && XGetClassHint(m_dpy, w, &hint)) {
            if (hint.res_class)
                out = hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        return out;
    }

    /// Whether the point lies on a window of another program of this panel's own class: a
    /// second panel on the display.
    bool onAnotherPanel(PixelPoint p) {
        const Window root = DefaultRootWindow(m_dpy);
        Window top = None;
        int x = 0, y = 0;
        if (m_panelWindow == None ||
            !XTranslateCoordinates(m_dpy, root, root, p.x, p.y, &x, &y, &top) || top == None)
            return false;
        const Window client = clientWindow(top);
        if (client == None || within(client, m_panelWindow) || within(m_panelWindow, top))
            return false;
        const std::string own = windowClass(m_panelWindow);
        return !own.empty() && windowClass(client) == own;
    }

    /// Clicks at the point as the user did. The pointer stays there, where the user pressed:
    /// a toolkit may take a release after which the pointer has already left for no click.
    void clickFor(PixelPoint p) {
        XTestFakeMotionEvent(m_dpy, -1, p.x, p.y, CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, False, CurrentTime);
        XFlush(m_dpy);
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
        } else if (ev.type == ClientMessage && ev.xclient.message_type == m_protocolsAtom &&
                   Atom(ev.xclient.data.l[0]) == m_pingAtom) {
            m_pongs.push_back(Window(ev.xclient.data.l[2]));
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
    /// modifier keys and the spare codes of every panel.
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
        return std::find(m_ledgerCodes.begin(), m_ledgerCodes.end(), code) != m_ledgerCodes.end() ||
               std::find(m_slots.codes().begin(), m_slots.codes().end(), code) !=
                   m_slots.codes().end();
    }
    /// Lets go of what would change a character: waits for held modifier keys to be released,
    /// and says which locks (Caps Lock and any other but Num Lock) and which layout group are
    /// to be undone until the text is typed.
    KeyboardState settleKeyboard() {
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
        saved.group = st.locked_group;
        return saved;
    }

    void clearKeyboardState(const KeyboardState& saved) {
        if (saved.clearedLocks)
            XkbLockModifiers(m_dpy, XkbUseCoreKbd, saved.clearedLocks, 0);
        if (saved.group)
            XkbLockGroup(m_dpy, XkbUseCoreKbd, 0);
    }

    void restoreKeyboardState(const KeyboardState& saved) {
        if (saved.clearedLocks)
            XkbLockModifiers(m_dpy, XkbUseCoreKbd, saved.clearedLocks, saved.clearedLocks);
        if (saved.group)
            XkbLockGroup(m_dpy, XkbUseCoreKbd, unsigned(saved.group));
    }

    std::vector<HeldEntry> readHeld() { return parseHeld(rootText(m_heldAtom)); }

    /// Records what this panel holds from now on (with `entry`) or that it holds nothing any
    /// more (without), beside what other panels recorded.
    void recordHeld(const std::optional<HeldEntry>& entry) {
        std::vector<HeldEntry> all = readHeld();
        std::erase_if(all, [&](const HeldEntry& e) { return e.owner == m_ownerAtom; });
        if (entry)
            all.push_back(*entry);
        writeRootText(m_heldAtom, formatHeld(all));
    }

    /// Lets go of what panels that are gone recorded as held: their keys that are still down
    /// are released, and the locks and group they had undone are put back. Under the server
    /// grab of syncKeys().
    void releaseHeldOfTheGone(std::map<std::uint32_t, bool>& alive) {
        std::vector<HeldEntry> held = readHeld();
        const std::size_t before = held.size();
        char keys[32] = {};
        bool queried = false;
        std::erase_if(held, [&](const HeldEntry& e) {
            if (e.owner == m_ownerAtom || isAlive(alive, e.owner))
                return false;
            if (!queried)
                XQueryKeymap(m_dpy, keys);
            queried = true;
            for (int code : e.codes)
                if (keys[code / 8] & (1 << (code % 8)))
                    XTestFakeKeyEvent(m_dpy, unsigned(code), False, CurrentTime);
            XkbStateRec st{};
            XkbGetState(m_dpy, XkbUseCoreKbd, &st);
            if (st.locked_group != e.group)
                XkbLockGroup(m_dpy, XkbUseCoreKbd, unsigned(e.group));
            if (e.clearedLocks)
                XkbLockModifiers(m_dpy, XkbUseCoreKbd, e.clearedLocks, e.clearedLocks);
            return true;
        });
        if (held.size() != before)
            writeRootText(m_heldAtom, formatHeld(held));
    }

    bool isAlive(std::map<std::uint32_t, bool>& alive, std::uint32_t owner) {
        auto it = alive.find(owner);
        if (it == alive.end())
            it = alive.emplace(owner, XGetSelectionOwner(m_dpy, Atom(owner)) != None).first;
        return it->second;
    }

    /// Sends the keys as one burst. Each key holds Shift and its group for itself alone, so
    /// that nothing stays held beyond the key a panel is killed in. The caller's event loop
    /// gets a turn after each stretch of keys while the server works through the next one, so
    /// neither waits for the other.
    void send(const std::vector<Stroke>& strokes) {
        long previous = 0;
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            const Stroke& s = strokes[i];
            const bool shift = s.shift && m_shiftCode;
            if (shift)
                XTestFakeKeyEvent(m_dpy, m_shiftCode, True, CurrentTime);
            // The group goes with each key event to the client, which reads the key in the
            // group of its own event however late it reads it.
            if (s.group)
                XkbLockGroup(m_dpy, XkbUseCoreKbd, unsigned(s.group));
            XTestFakeKeyEvent(m_dpy, s.code, True, CurrentTime);
            XTestFakeKeyEvent(m_dpy, s.code, False, CurrentTime);
            if (s.group)
                XkbLockGroup(m_dpy, XkbUseCoreKbd, 0);
            if (shift)
                XTestFakeKeyEvent(m_dpy, m_shiftCode, False, CurrentTime);
            if ((i + 1) % kKeysPerTurn == 0 && i + 1 < strokes.size()) {
                const long sent = sendMarker();
                if (previous)
                    awaitMarker(previous);
                previous = sent;
            }
        }
        XFlush(m_dpy);
    }

    /// Types the characters; a line feed stands for Enter. A text that cannot be typed whole
    /// is not typed at all, and deliveryProblem() says why.
    void type(const std::u32string& text) {
        if (text.empty() || m_problem || !open())
            return;
        const bool ownTurn = !m_turn;
        if (ownTurn && !takeTurn())
            return;
        typeInTurn(text);
        if (ownTurn)
            releaseTurn();
    }

    void typeInTurn(const std::u32string& text) {
        const Window client = focusedClient();
        const bool wine = underWine(client);
        const SpareSlots::Reach reach = wine ? kWineReach : SpareSlots::Reach{};
        if (wine)
            readyWine(client);
        std::unordered_map<KeySym, Stroke> index;
        std::u32string missing;
        const auto onMap = [&](char32_t c) { return c == U'\n' || index.count(keysymFor(c)) > 0; };
        const auto missingNow = [&] {
            index = strokesOnMap(keyMap());
            missing = missingCharacters(text, onMap);
            return missing;
        };
        const auto deadline = Clock::now() + kReadDelay + 1s;
        for (;;) {
            const SpareSlots::Outcome outcome = syncKeys(missingNow, /*putBack=*/false, reach);
            if (outcome == SpareSlots::Outcome::Bound)
                break;
            if (outcome == SpareSlots::Outcome::TooMany || Clock::now() >= deadline) {
                m_problem = outcome == SpareSlots::Outcome::TooMany
                                ? tooManyProblem(missing, reach, wine)
                                : "Nothing was typed: the keys for " + shown(missing) +
                                      " were still being read; press again.";
                return;
            }
            // Keys typed with a little while ago are still on their way to a client that reads
            // late; rebinding them now would change what it reads.
            while (Clock::now() < std::min(m_slots.waitUntil(), deadline)) {
                handlePending();
                if (whileWaiting)
                    whileWaiting();
                std::this_thread::sleep_for(1ms);
            }
        }
        if (!m_refused.empty()) {
            m_problem = "Nothing was typed: this X server did not take " + shown(m_refused) +
                        " onto its keyboard map, so the phrase could not be typed whole.";
            return;
        }
        const auto returnKey = index.find(XK_Return);
        std::vector<Stroke> strokes;
        strokes.reserve(text.size());
        for (char32_t c : text) {
            if (c == U'\n') {
                if (returnKey != index.end())
                    strokes.push_back(returnKey->second);
            } else if (const auto it = index.find(keysymFor(c)); it != index.end()) {
                strokes.push_back(it->second);
            } else if (const auto key = m_slots.keyFor(c, reach)) {
                strokes.push_back({KeyCode(key->code), key->level == 1, key->group});
            } else {
                m_problem = "Nothing was typed: " + shown(std::u32string(1, c)) +
                            " has no key on this display.";
                return;
            }
        }
        const KeyboardState saved = settleKeyboard();
        // Recorded ahead of the first change, in the same stream of requests: a panel killed
        // anywhere after this leaves the next one what to let go of.
        HeldEntry held{std::uint32_t(m_ownerAtom), saved.clearedLocks, saved.group, {}};
        for (const Stroke& st : strokes)
            if (std::find(held.codes.begin(), held.codes.end(), st.code) == held.codes.end())
                held.codes.push_back(st.code);
        if (m_shiftCode)
            held.codes.push_back(m_shiftCode);
        recordHeld(held);
        clearKeyboardState(saved);
        const Window focus = focusWindow();
        send(strokes);
        restoreKeyboardState(saved);
        recordHeld(std::nullopt);
        XFlush(m_dpy);
        m_slots.typed(missing, Clock::now());
        // A press that reached the window manager in the moment of the click can have it move
        // the focus after the focus was seen in the client; keys then go elsewhere.
        if (focusWindow() != focus)
            m_problem = "The keyboard focus left the input line while the phrase was typed; "
                        "check that it arrived whole.";
        else if (!m_rebound.empty())
            m_notice = "Keys typed with less than a minute ago now type other characters: a "
                       "client that has not yet read " +
                       shown(m_rebound) +
                       " (stopped, or very busy) shows the new ones in their place.";
    }

    std::string tooManyProblem(const std::u32string& missing, SpareSlots::Reach reach,
                               bool wine) const {
        return "Nothing was typed: the phrase has " + std::to_string(missing.size()) +
               " characters that are not on the keyboard, more than the free keys of this "
               "display can take at once" +
               (wine ? " for a window under wine" : "") + " (" +
               std::to_string(m_slots.capacity(m_freeCodes, reach)) + ").";
    }

    /// The client window that has the keyboard focus: the one under the pointer where the focus
    /// follows the pointer.
    Window focusedClient() {
        Window focus = focusWindow();
        if (focus == PointerRoot) {
            Window root = None, child = None;
            int rx = 0, ry = 0, wx = 0, wy = 0;
            unsigned mask = 0;
            XQueryPointer(m_dpy, DefaultRootWindow(m_dpy), &root, &child, &rx, &ry, &wx, &wy,
                          &mask);
            focus = child;
        }
        return focus == None ? None : clientWindow(topLevel(focus));
    }

    /// Whether the window is a program's under wine, whose windows are of the class of their
    /// program file.
    bool underWine(Window client) {
        if (client == None)
            return false;
        XClassHint hint{};
        bool wine = false;
        if (XGetClassHint(m_dpy, client, &hint)) {
            for (const char* name : {hint.res_name, hint.res_class}) {
                std::string n = name ? name : "";
                std::transform(n.begin(), n.end(), n.begin(),
                               [](unsigned char ch) { return char(std::tolower(ch)); });
                wine = wine || (n.size() > 4 && n.ends_with(".exe"));
            }
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        return wine;
    }

    /// Makes sure a window under wine learns of the changes of the map from now on: its thread
    /// takes notice of them only once it has read a key, and a change made before that is lost
    /// to it. So it is given Shift, and a ping, whose answer says that it has read the key.
    void readyWine(Window client) {
        if (std::find(m_wineReady.begin(), m_wineReady.end(), client) != m_wineReady.end() ||
            !m_shiftCode)
            return;
        XTestFakeKeyEvent(m_dpy, m_shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, m_shiftCode, False, CurrentTime);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = client;
        e.xclient.message_type = m_protocolsAtom;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(m_pingAtom);
        e.xclient.data.l[1] = CurrentTime;
        e.xclient.data.l[2] = long(client);
        m_pongs.clear();
        XSendEvent(m_dpy, client, False, NoEventMask, &e);
        XFlush(m_dpy);
        const auto deadline = Clock::now() + kPingTimeout;
        while (Clock::now() < deadline) {
            handlePending();
            if (std::find(m_pongs.begin(), m_pongs.end(), client) != m_pongs.end()) {
                m_wineReady.push_back(client);
                return;
            }
            if (whileWaiting)
                whileWaiting();
            pollfd pfd{ConnectionNumber(m_dpy), POLLIN, 0};
            poll(&pfd, 1, 1);
        }
    }

    /// Takes the display's turn to deliver, waiting while another panel has it. The turn is a
    /// selection: test and set under a server grab, and gone with its owner's connection.
    bool takeTurn() {
        const auto deadline = Clock::now() + kTurnTimeout;
        for (;;) {
            XGrabServer(m_dpy);
            const bool free = XGetSelectionOwner(m_dpy, m_turnAtom) == None;
            if (free)
                XSetSelectionOwner(m_dpy, m_turnAtom, m_marker, CurrentTime);
            XUngrabServer(m_dpy);
            if (free && XGetSelectionOwner(m_dpy, m_turnAtom) == m_marker) {
                m_turn = true;
                return true;
            }
            if (Clock::now() >= deadline) {
                m_problem = "Nothing was typed: another panel on this display kept typing for "
                            "over " +
                            std::to_string(kTurnTimeout / 1s) + " s.";
                return false;
            }
            handlePending();
            if (whileWaiting)
                whileWaiting();
            std::this_thread::sleep_for(1ms);
        }
    }

    void releaseTurn() {
        if (!m_turn)
            return;
        if (XGetSelectionOwner(m_dpy, m_turnAtom) == m_marker)
            XSetSelectionOwner(m_dpy, m_turnAtom, None, CurrentTime);
        XFlush(m_dpy);
        m_turn = false;
    }

    std::string rootText(Atom property) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        std::string out;
        if (XGetWindowProperty(m_dpy, DefaultRootWindow(m_dpy), property, 0, 1 << 20, False,
                               XA_STRING, &type, &format, &n, &after, &data) == Success &&
            data && format == 8)
            out.assign(reinterpret_cast<const char*>(data), n);
        if (data)
            XFree(data);
        return out;
    }

    void writeRootText(Atom property, const std::string& text) {
        const Window root = DefaultRootWindow(m_dpy);
        if (text.empty()) {
            XDeleteProperty(m_dpy, root, property);
            return;
        }
        XChangeProperty(m_dpy, root, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    }

    std::vector<LedgerEntry> readLedger() { return parseLedger(rootText(m_ledgerAtom)); }

    /// Brings this panel's spare codes, the display's ledger and the keyboard map into line, in
    /// one server grab so that no other panel reads or changes them meanwhile: puts back the
    /// codes of panels that are gone (when they still carry what those panels bound), lets go
    /// of codes of ours that someone else has bound since, and then binds the characters
    /// `missing()` names (or, with `putBack`, puts all of ours back).
    template <typename Missing>
    SpareSlots::Outcome syncKeys(const Missing& missing, bool putBack,
                                 SpareSlots::Reach reach = {}) {
        m_refused.clear();
        m_rebound.clear();
        XGrabServer(m_dpy);
        XkbDescPtr xkb = XkbGetMap(m_dpy, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        if (!xkb) {
            XUngrabServer(m_dpy);
            XFlush(m_dpy);
            return SpareSlots::Outcome::TooMany;
        }
        std::map<int, std::vector<std::uint32_t>> writes;
        const std::vector<LedgerEntry> ledger = readLedger();
        std::vector<LedgerEntry> kept;
        std::map<std::uint32_t, bool> alive;
        releaseHeldOfTheGone(alive);
        for (const LedgerEntry& e : ledger) {
            if (e.owner == m_ownerAtom)
                continue; // ours are written anew from what we hold
            if (isAlive(alive, e.owner))
                kept.push_back(e);
            else if (carries(symsOn(xkb, e.code), e.syms))
                writes[e.code] = {};
        }
        for (int code : std::vector<int>(m_slots.codes()))
            if (!carries(symsOn(xkb, code), m_written[code])) {
                m_slots.dropCode(code);
                m_written.erase(code);
            }
        m_ledgerCodes.clear();
        for (const LedgerEntry& e : kept)
            m_ledgerCodes.push_back(e.code);
        for (const auto& [code, syms] : writes)
            m_ledgerCodes.push_back(code);

        SpareSlots::Outcome outcome = SpareSlots::Outcome::Bound;
        if (putBack) {
            m_slots.freeAll();
        } else if constexpr (!std::is_same_v<Missing, std::nullptr_t>) {
            // Free: codes with no symbol that no panel holds, the lowest first, which a program
            // under wine reads (see kWineReach).
            std::vector<int> freeCodes;
            for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code)
                if (symsOn(xkb, code).empty() && !isSpare(code))
                    freeCodes.push_back(code);
            m_freeCodes = freeCodes.size();
            const std::u32string chars = missing();
            if (!chars.empty())
                outcome = m_slots.bind(chars, freeCodes, Clock::now(), reach);
            if (outcome == SpareSlots::Outcome::Bound && !chars.empty())
                m_rebound = m_slots.rebound();
        }
        // The ledger names the new symbols before the map carries them, beside the old ones
        // and those being put back: a panel killed between the two requests leaves nothing
        // bound that the ledger does not name.
        std::vector<LedgerEntry> onDisplay = ledger;
        for (int code : m_slots.dirty()) {
            writes[code] = m_slots.symsOf(code);
            if (!writes[code].empty())
                onDisplay.push_back({std::uint32_t(m_ownerAtom), code, writes[code]});
        }
        XkbFreeKeyboard(xkb, 0, True);

        handlePending();
        const unsigned long noticesBefore = m_mapNotices;
        if (!writes.empty()) {
            if (onDisplay != ledger)
                writeRootText(m_ledgerAtom, formatLedger(onDisplay));
            writeCodes(writes);
            // What did not take is left out; a text that needs it is not typed.
            if (XkbDescPtr now =
                    XkbGetMap(m_dpy, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd)) {
                for (const auto& [code, syms] : writes)
                    if (!carries(symsOn(now, code), syms) &&
                        std::find(m_slots.codes().begin(), m_slots.codes().end(), code) !=
                            m_slots.codes().end()) {
                        for (std::uint32_t sym : syms)
                            if (sym)
                                m_refused += sym >= 0x01000000u ? char32_t(sym - 0x01000000u)
                                                                : char32_t(sym);
                        m_slots.dropCode(code);
                    }
                XkbFreeKeyboard(now, 0, True);
            }
        }
        m_slots.markWritten();
        std::vector<LedgerEntry> entries = kept;
        m_written.clear();
        for (int code : m_slots.codes()) {
            const std::vector<std::uint32_t> syms = m_slots.symsOf(code);
            m_written[code] = syms;
            if (!syms.empty())
                entries.push_back({std::uint32_t(m_ownerAtom), code, syms});
        }
        if (entries != onDisplay)
            writeRootText(m_ledgerAtom, formatLedger(entries));
        XUngrabServer(m_dpy);
        if (!writes.empty())
            waitForMappingNotice(noticesBefore);
        else
            XFlush(m_dpy);
        return outcome;
    }

    /// Writes the symbols of these codes (two a group, none to empty a code). The spare codes
    /// lie scattered between ordinary keys, and the core request would recompute the XKB types
    /// of every key in its range; the XKB request sends the keys in between back exactly as
    /// the server has them, in one change. A server whose keyboards do not share one set of
    /// key types (Xwayland: each device has its own map, and the request must fit every one)
    /// refuses it; there the core request goes, one for each stretch of consecutive codes.
    /// Returns whether the server took the requests.
    bool writeCodes(const std::map<int, std::vector<std::uint32_t>>& writes) {
        XkbDescPtr xkb = XkbGetMap(m_dpy, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        if (!xkb)
            return false;
        XkbMapChangesRec changes{};
        for (const auto& [code, syms] : writes) {
            const int groups = int(syms.size()) / SpareSlots::kLevels;
            int types[XkbNumKbdGroups] = {XkbTwoLevelIndex, XkbTwoLevelIndex, XkbTwoLevelIndex,
                                          XkbTwoLevelIndex};
            // Emptied first: changing the width of a key that has symbols would make Xlib look
            // at key actions, which we do not fetch.
            XkbChangeTypesOfKey(xkb, code, 0, XkbAllGroupsMask, types, &changes);
            if (groups == 0)
                continue;
            XkbChangeTypesOfKey(xkb, code, groups, XkbAllGroupsMask, types, &changes);
            if (KeySym* out = XkbResizeKeySyms(xkb, code, int(syms.size())))
                for (std::size_t i = 0; i < syms.size(); ++i)
                    out[i] = syms[i];
        }
        bool ok = false;
        const bool emptiesOnly = std::all_of(writes.begin(), writes.end(),
                                             [](const auto& w) { return w.second.empty(); });
        const bool core = m_coreWrites || emptiesOnly;
        if (!core) {
            std::memset(&changes, 0, sizeof changes);
            changes.changed = XkbKeySymsMask;
            changes.first_key_sym = KeyCode(writes.begin()->first);
            changes.num_key_syms = writes.rbegin()->first - writes.begin()->first + 1;
            const unsigned long serial = NextRequest(m_dpy);
            XkbChangeMap(m_dpy, xkb, &changes);
            XSync(m_dpy, False);
            ok = g_lastErrorSerial < serial;
            m_coreWrites = !ok;
        }
        if (m_coreWrites || emptiesOnly) {
            // Each stretch of consecutive codes in one core request; the server derives each
            // device's XKB types from the symbols.
            const unsigned long serial = NextRequest(m_dpy);
            for (auto it = writes.begin(); it != writes.end();) {
                auto last = it;
                while (std::next(last) != writes.end() && std::next(last)->first == last->first + 1)
                    ++last;
                std::size_t width = 1;
                for (auto k = it; k != std::next(last); ++k)
                    width = std::max(width, k->second.size());
                std::vector<KeySym> syms;
                for (auto k = it; k != std::next(last); ++k)
                    for (std::size_t i = 0; i < width; ++i)
                        syms.push_back(i < k->second.size() ? KeySym(k->second[i]) : NoSymbol);
                XChangeKeyboardMapping(m_dpy, it->first, int(width), syms.data(),
                                       last->first - it->first + 1);
                it = std::next(last);
            }
            XSync(m_dpy, False);
            ok = g_lastErrorSerial < serial;
        }
        XkbFreeKeyboard(xkb, 0, True);
        return ok;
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

    Atom m_ownerAtom = None, m_turnAtom = None, m_ledgerAtom = None, m_heldAtom = None;
    Atom m_protocolsAtom = None, m_pingAtom = None;
    std::vector<Window> m_pongs;     // the windows whose answers to a ping came in
    std::vector<Window> m_wineReady; // windows under wine that take notice of map changes
    std::u32string m_rebound;        // characters whose keys the last binding took while unread
    bool m_turn = false, m_turnOfHold = false;
    SpareSlots m_slots{kReadDelay};
    std::map<int, std::vector<std::uint32_t>> m_written; // what our codes carry, as written
    std::vector<int> m_ledgerCodes; // other panels' codes, and those being put back
    std::size_t m_freeCodes = 0;
    bool m_coreWrites = false;
    std::u32string m_refused; // characters the server did not take at the last write
    std::optional<std::string> m_problem;
    std::optional<std::string> m_notice; // said on the message line, but the typing goes on

    PixelPoint m_target;
    Window m_panelWindow = None; // the panel's own, as the focus questions name it
    int m_clicksAgain = 0;
    bool m_holding = false;
    bool m_leftDownInHold = false;
    std::vector<PixelPoint> m_pressed;
};

} // namespace

std::unique_ptr<Desktop> createX11Desktop(const char* displayName) {
    return std::make_unique<X11Desktop>(displayName ? displayName : "");
}
