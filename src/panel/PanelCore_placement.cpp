// SPDX-License-Identifier: MIT
// The placement side of the panel: the position file, the preset places and the query.
#include "PanelCore.h"

#include "ControlTable.h"
#include "PositionFilePolicy.h"
#include "PositionFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kHeaderPresetTop = 10290;
constexpr double kCornerPresetTop = 12990;
constexpr double kPresetLeft = 9210;

/// Whether a window of the frame's size with its outer frame at that place (twips) shows on any
/// screen. Worked out in floating point: a damaged file may hold values far beyond any pixel range.
bool placeIsOnSomeScreen(const WindowPlace& w, double top, double left) {
    const double x = left / 15.0, y = top / 15.0;
    for (const PixelRect& s : w.screens)
        if (x < s.x + s.width && x + w.frame.width > s.x && y < s.y + s.height &&
            y + w.frame.height > s.y)
            return true;
    return false;
}

bool overlaps(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

bool within(const PixelRect& r, const PixelRect& screen) {
    return r.x >= screen.x && r.y >= screen.y && r.x + r.width <= screen.x + screen.width &&
           r.y + r.height <= screen.y + screen.height;
}

} // namespace

void PanelCore::keepClearOf(const PixelRect& other) {
    const WindowPlace w = m_view.place();
    PixelRect mine = w.frame;
    if (!w.known || !overlaps(mine, other))
        return;
    // Beside the other, on whichever side has room on a screen: right, left, below, above.
    const PixelRect beside[] = {
        {other.x + other.width, other.y, mine.width, mine.height},
        {other.x - mine.width, other.y, mine.width, mine.height},
        {other.x, other.y + other.height, mine.width, mine.height},
        {other.x, other.y - mine.height, mine.width, mine.height},
    };
    for (const PixelRect& r : beside)
        for (const PixelRect& screen : w.screens)
            if (within(r, screen) && (r.x != mine.x || r.y != mine.y)) {
                m_view.moveFrameTo(r.x, r.y);
                return;
            }
    // No room beside it: down and to the right by a title bar's height, so that the other's
    // title stays in view.
    const int step = std::max(1, w.frame.height - w.client.height);
    m_view.moveFrameTo(other.x + step, other.y + step);
}

int PanelCore::twipsTop() const { return m_view.place().frame.y * 15; }
int PanelCore::twipsLeft() const { return m_view.place().frame.x * 15; }

void PanelCore::moveTwips(double top, double left) {
    // Far beyond any screen is still a place; clamped only so that it fits the int it is given.
    auto px = [](double twips) {
        return int(std::lround(std::clamp(twips / 15.0, -1e9, 1e9)));
    };
    m_view.moveFrameTo(px(left), px(top));
}

void PanelCore::centre() {
    // Single-precision arithmetic in pixels, then back to twips, as the panel always did; the
    // design size is the client area plus whatever frame the window manager has drawn.
    const WindowPlace w = m_view.place();
    const float sw = float(w.screen.width);
    const float sh = float(w.screen.height);
    const float scale = float(w.scale);
    const float fw =
        scale * float(kClientWidthTwips) / 15.0f + float(w.frame.width - w.client.width);
    const float fh =
        scale * float(kDesignClientHeightTwips) / 15.0f + float(w.frame.height - w.client.height);
    const float left = 15.0f * ((sw - fw) / 2.0f);
    const float top = 15.0f * ((sh - fh) / 2.0f);
    moveTwips(top, left);
}

void PanelCore::laden() {
    const SavedPosition saved = readPositionFile(m_positionFile.path);
    if (!saved.top)
        return;
    // A place from which the window would lie wholly off every screen (a monitor unplugged since
    // it was saved) is not taken: the window stays where start-up centred it, in view.
    const double left = saved.left ? double(*saved.left) : double(twipsLeft());
    if (!placeIsOnSomeScreen(m_view.place(), *saved.top, left))
        return;
    moveTwips(*saved.top, twipsLeft());
    if (saved.left)
        moveTwips(twipsTop(), *saved.left);
}

void PanelCore::speichern() {
    // A compositor that places the window itself tells the program nothing of where; the place
    // reported there is no place to come back to.
    if (!m_view.place().known)
        return;
    const SaveResult saved =
        writePositionFile(m_positionFile.path, float(twipsTop()), float(twipsLeft()));
    if (saved.written)
        return;
    // Said where it can be read: the old file is intact, but this place is not kept.
    std::fprintf(stderr, "pult: the panel's place was not saved in %s: %s\n",
                 m_positionFile.path.c_str(), saved.why.c_str());
    showMessage("The panel's place was not saved: " + saved.why + ".");
    m_view.repaint();
}

void PanelCore::sayWherePlaceIsKept() {
    if (m_positionFile.whyNotBeside.empty())
        return;
    // Said once: why the file beside the program is not used, and where the place goes instead.
    std::fprintf(stderr, "pult: %s %s; the panel's place is kept in %s\n",
                 m_positionFile.besidePath.c_str(), m_positionFile.whyNotBeside.c_str(),
                 m_positionFile.path.c_str());
    if (m_message.empty())
        showMessage("pult-coor.txt " + m_positionFile.whyNotBeside +
                    "; the place is saved in the config folder.");
}

void PanelCore::Label1_DblClick() {
    moveTwips(kHeaderPresetTop, twipsLeft());
    moveTwips(twipsTop(), kPresetLeft);
}

void PanelCore::Label9_DblClick() {
    moveTwips(kCornerPresetTop, twipsLeft());
    moveTwips(twipsTop(), kPresetLeft);
}

void PanelCore::Command45_Click() {
    m_view.setCaption(formatPositionNumber(float(twipsTop())) + " / " +
                      formatPositionNumber(float(twipsLeft())));
}

void PanelCore::applyCommandLine() {
    if (commandLine == "1") {
        moveTwips(kHeaderPresetTop, twipsLeft());
        moveTwips(twipsTop(), kPresetLeft);
    }
}
