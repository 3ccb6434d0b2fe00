// SPDX-License-Identifier: MIT
#include "X11Hotkeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

Display* g_display = nullptr; // ours: a refused grab is an answer, not a fault
XErrorHandler g_previousHandler = nullptr;
std::vector<unsigned long> g_refusedSerials; // of our requests the server refused

int noteOwnErrors(Display* d, XErrorEvent* e) {
    if (d == g_display) {
        g_refusedSerials.push_back(e->serial);
        return 0;
    }
    return g_previousHandler ? g_previousHandler(d, e) : 0;
}

/// The modifier bits of the display that hold any of `syms`; 0 when none does.
unsigned modifierBitsOf(Display* dpy, std::initializer_list<KeySym> syms) {
    XModifierKeymap* map = XGetModifierMapping(dpy);
    if (!map)
        return 0;
    unsigned bits = 0;
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < map->max_keypermod; ++k) {
            const KeyCode code = map->modifiermap[m * map->max_keypermod + k];
            if (!code)
                continue;
            for (KeySym s : syms)
                if (XkbKeycodeToKeysym(dpy, code, 0, 0) == s || XkbKeycodeToKeysym(dpy, code, 0, 1) == s)
                    bits |= 1u << m;
        }
    XFreeModifiermap(map);
    return bits;
}

class Grabs final : public X11Hotkeys {
public:
    explicit Grabs(const char* name) {
        m_dpy = XOpenDisplay(name && *name ? name : nullptr);
        if (!m_dpy)
            return;
        g_display = m_dpy;
        XErrorHandler previous = XSetErrorHandler(noteOwnErrors);
        if (previous != noteOwnErrors)
            g_previousHandler = previous;
        // A key held down repeats as presses without releases between them, so that a held
        // hotkey is told from one pressed again.
        Bool supported = False;
        XkbSetDetectableAutoRepeat(m_dpy, True, &supported);
        m_root = DefaultRootWindow(m_dpy);
    }
    ~Grabs() override {
        if (!m_dpy)
            return;
        releaseHotkeys();
        XCloseDisplay(m_dpy);
        g_display = nullptr;
    }

    std::optional<std::string> unavailable() const override {
        if (!m_dpy)
            return std::string("Hotkeys do not work: the panel could not open the X display for "
                               "them. Press the buttons.");
        return std::nullopt;
    }

    int fd() const override { return m_dpy ? ConnectionNumber(m_dpy) : -1; }

    std::vector<std::size_t> registerHotkeys(const std::vector<Hotkey>& hotkeys) override {
        std::vector<std::size_t> refused;
        if (!m_dpy)
            return refused;
        // Keys held now stay held: their repeats are still no new presses.
        ungrabAll();
        m_hotkeys = hotkeys;
        readModifiers();
        for (std::size_t i = 0; i < hotkeys.size(); ++i) {
            const Hotkey& h = hotkeys[i];
            const KeyCode code = h.key ? XKeysymToKeycode(m_dpy, h.key->x11Keysym) : 0;
            const unsigned mods = modifierMask(h.modifiers);
            if (!code || mods == kNoSuchModifier) {
                refused.push_back(i);
                continue;
            }
            if (!grab(code, mods)) {
                refused.push_back(i);
                continue;
            }
            m_bindings.push_back({code, mods, i});
        }
        return refused;
    }

    bool hasKeysFor(const Hotkey& h) override {
        if (!m_dpy || !h.key || !XKeysymToKeycode(m_dpy, h.key->x11Keysym))
            return false;
        return (!(h.modifiers & kAlt) || modifierBitsOf(m_dpy, {XK_Alt_L, XK_Alt_R, XK_Meta_L})) &&
               (!(h.modifiers & kSuper) || modifierBitsOf(m_dpy, {XK_Super_L, XK_Super_R}));
    }

    void releaseHotkeys() override {
        ungrabAll();
        m_down.clear();
    }

    bool held(const Hotkey& hotkey) override {
        if (!m_dpy)
            return false;
        char keys[32] = {};
        XQueryKeymap(m_dpy, keys);
        const auto down = [&](KeyCode c) { return c && (keys[c / 8] >> (c % 8)) & 1; };
        if (hotkey.key && down(XKeysymToKeycode(m_dpy, hotkey.key->x11Keysym)))
            return true;
        bool any = false;
        if (XModifierKeymap* map = XGetModifierMapping(m_dpy)) {
            for (int k = 0; k < 8 * map->max_keypermod && !any; ++k)
                any = down(map->modifiermap[k]);
            XFreeModifiermap(map);
        }
        return any;
    }

    void dispatch() override {
        if (!m_dpy)
            return;
        while (XPending(m_dpy)) {
            XEvent e;
            XNextEvent(m_dpy, &e);
            if (e.type == MappingNotify) {
                XRefreshKeyboardMapping(&e.xmapping);
                if (e.xmapping.request != MappingPointer)
                    followKeyboardMap();
                continue;
            }
            if (e.type == KeyRelease) {
                m_down.erase(KeyCode(e.xkey.keycode));
                continue;
            }
            if (e.type != KeyPress)
                continue;
            const KeyCode code = KeyCode(e.xkey.keycode);
            const unsigned mods = e.xkey.state & ~(LockMask | m_numLock) & 0xFF;
            const auto b = std::find_if(m_bindings.begin(), m_bindings.end(), [&](const Binding& b) {
                return b.code == code && b.mods == mods;
            });
            // A key held down repeats its press; only the first is one.
            if (b == m_bindings.end() || !m_down.insert(code).second)
                continue;
            if (pressed)
                pressed(b->index); // may register anew: b is not used after this
        }
    }

private:
    static constexpr unsigned kNoSuchModifier = ~0u;

    struct Binding {
        KeyCode code;
        unsigned mods;
        std::size_t index;
    };

    /// A new keyboard map (another layout, a key moved) may put a hotkey's key on another key
    /// code: the grab moves with it, so that the key still does what its label says. The new
    /// code is taken before the old one is given back, so the hotkey is never without a key.
    void followKeyboardMap() {
        if (m_bindings.empty())
            return;
        const unsigned alt = m_alt, super = m_super, numLock = m_numLock;
        readModifiers();
        if (alt != m_alt || super != m_super || numLock != m_numLock) {
            // Given back as they were taken, then taken with the new bits.
            m_alt = alt, m_super = super, m_numLock = numLock;
            registerHotkeys(std::vector<Hotkey>(m_hotkeys));
            return;
        }
        for (auto b = m_bindings.begin(); b != m_bindings.end();) {
            const KeyCode now = XKeysymToKeycode(m_dpy, m_hotkeys[b->index].key->x11Keysym);
            if (now == b->code) {
                ++b;
                continue;
            }
            const bool taken = now && grab(now, b->mods);
            ungrab(b->code, b->mods);
            if (taken) {
                b->code = now;
                ++b;
            } else {
                b = m_bindings.erase(b); // another program has the key it is on now
            }
        }
    }

    /// Takes the key with `mods` in each state of the lock keys, which add their bits to a
    /// press; all of them or none.
    bool grab(KeyCode code, unsigned mods) {
        std::vector<unsigned long> serials;
        for (unsigned locks : lockVariants()) {
            serials.push_back(NextRequest(m_dpy));
            XGrabKey(m_dpy, code, mods | locks, m_root, False, GrabModeAsync, GrabModeAsync);
        }
        XSync(m_dpy, False);
        const bool refused = std::any_of(serials.begin(), serials.end(), [](unsigned long s) {
            return std::find(g_refusedSerials.begin(), g_refusedSerials.end(), s) !=
                   g_refusedSerials.end();
        });
        g_refusedSerials.clear();
        if (refused) // another program has some of them: the key acts the same in every state
            ungrab(code, mods);
        return !refused;
    }

    void ungrab(KeyCode code, unsigned mods) {
        for (unsigned locks : lockVariants())
            XUngrabKey(m_dpy, code, mods | locks, m_root);
        XSync(m_dpy, False);
        g_refusedSerials.clear();
    }

    void ungrabAll() {
        if (!m_dpy)
            return;
        for (const Binding& b : m_bindings)
            ungrab(b.code, b.mods);
        m_bindings.clear();
    }

    void readModifiers() {
        m_alt = modifierBitsOf(m_dpy, {XK_Alt_L, XK_Alt_R, XK_Meta_L});
        m_super = modifierBitsOf(m_dpy, {XK_Super_L, XK_Super_R});
        m_numLock = modifierBitsOf(m_dpy, {XK_Num_Lock});
        // The first bit of each, should a map put a key on two.
        m_alt &= ~(m_alt - 1);
        m_super &= ~(m_super - 1);
    }

    unsigned modifierMask(unsigned hotkeyModifiers) const {
        unsigned mask = 0;
        if (hotkeyModifiers & kCtrl)
            mask |= ControlMask;
        if (hotkeyModifiers & kShift)
            mask |= ShiftMask;
        if (hotkeyModifiers & kAlt) {
            if (!m_alt)
                return kNoSuchModifier;
            mask |= m_alt;
        }
        if (hotkeyModifiers & kSuper) {
            if (!m_super)
                return kNoSuchModifier;
            mask |= m_super;
        }
        return mask;
    }

    std::vector<unsigned> lockVariants() const {
        std::vector<unsigned> v{0, LockMask};
        if (m_numLock) {
            v.push_back(m_numLock);
            v.push_back(m_numLock | LockMask);
        }
        return v;
    }

    Display* m_dpy = nullptr;
    Window m_root = 0;
    unsigned m_alt = 0, m_super = 0, m_numLock = 0;
    std::vector<Hotkey> m_hotkeys; ///< as registered last
    std::vector<Binding> m_bindings;
    std::set<KeyCode> m_down;
};

} // namespace

std::unique_ptr<X11Hotkeys> createX11Hotkeys(const char* displayName) {
    return std::make_unique<Grabs>(displayName);
}
