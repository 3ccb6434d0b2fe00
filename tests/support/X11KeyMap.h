// SPDX-License-Identifier: MIT
// The keyboard map as an X server has it, to compare before and after the panel changes it.
#pragma once

#include <X11/Xlib.h>

#include <vector>

/// Every key code's symbols, code by code.
inline std::vector<KeySym> keyMapOf(Display* d) {
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(d, &min, &max);
    KeySym* syms = XGetKeyboardMapping(d, KeyCode(min), max - min + 1, &per);
    std::vector<KeySym> v(syms, syms + (max - min + 1) * per);
    XFree(syms);
    return v;
}
