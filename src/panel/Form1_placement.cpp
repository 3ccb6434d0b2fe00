// SPDX-License-Identifier: MIT
// The placement side of the window: the position file, the preset places and the query.
#include "Form1.h"

#include "PositionFile.h"

#include <QGuiApplication>
#include <QRectF>
#include <QScreen>

namespace {

constexpr double kHeaderPresetTop = 10290;
constexpr double kCornerPresetTop = 12990;
constexpr double kPresetLeft = 9210;

QString qs(const std::string& s) { return QString::fromStdString(s); }

/// Whether a window of `frame`'s size with its outer frame at that place (twips) shows on any
/// screen. Worked out in floating point: a damaged file may hold values far beyond any pixel range.
bool placeIsOnSomeScreen(const QSize& frame, double top, double left) {
    const QRectF place(left / 15.0, top / 15.0, frame.width(), frame.height());
    for (const QScreen* screen : QGuiApplication::screens())
        if (place.intersects(QRectF(screen->geometry())))
            return true;
    return false;
}

} // namespace

void Form1::laden() {
    const SavedPosition saved = readPositionFile(m_positionFilePath);
    if (!saved.top)
        return;
    // A place from which the window would lie wholly off every screen (a monitor unplugged since
    // it was saved) is not taken: the window stays where start-up centred it, in view.
    const double left = saved.left ? double(*saved.left) : double(twipsLeft());
    if (!placeIsOnSomeScreen(frameGeometry().size(), *saved.top, left))
        return;
    setTwipsTop(*saved.top);
    if (saved.left)
        setTwipsLeft(*saved.left);
}

void Form1::speichern() {
    // A Wayland compositor places the window itself and tells the program nothing of where; the
    // place Qt reports there is no place to come back to, and would put the panel off the screen
    // at the next start on X11.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    writePositionFile(m_positionFilePath, float(twipsTop()), float(twipsLeft()));
}

void Form1::Label1_DblClick() {
    setTwipsTop(kHeaderPresetTop);
    setTwipsLeft(kPresetLeft);
}

void Form1::Label9_DblClick() {
    setTwipsTop(kCornerPresetTop);
    setTwipsLeft(kPresetLeft);
}

void Form1::Command45_Click() {
    setWindowTitle(qs(formatPositionNumber(float(twipsTop()))) + QStringLiteral(" / ") +
                   qs(formatPositionNumber(float(twipsLeft()))));
}

void Form1::applyCommandLine() {
    if (commandLine == QLatin1String("1")) {
        setTwipsTop(kHeaderPresetTop);
        setTwipsLeft(kPresetLeft);
    }
}
