// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

/// What kind of widget a control is.
enum class ControlKind { Button, Label, CheckBox, TextBox, Line };

/// How a control's text looks.
enum class ControlStyle {
    Plain,    ///< the window's default font and colour
    BlueBold, ///< blue, bold "MS Sans Serif" 8.25 pt
    Designators, ///< plain; the k-th blank-separated word stands on the k-th hidden grid place
    ColumnTitles, ///< as BlueBold; the k-th blank-separated word is centred in the k-th column
};

/// Where a runway label's k-th designator is centred, in twips from the label's left edge. Both
/// label sets sit so that their words fall on the places of the buttons a view hides (105 twips
/// into the label, then one column pitch of 735 twips apart, each place 225 twips wide); the
/// design font's blanks put them there, and any other font would let them drift.
constexpr double designatorCentreTwips(int k) { return 105.0 + 225.0 / 2.0 + 735.0 * k; }

/// Where the header's k-th title is centred, in twips from the header's left edge: midway
/// between the column lines on either side of its column (the first column begins at the
/// window's edge, the last ends with the header). The design font's blanks put the titles
/// there; a font with other blanks would let them drift onto the lines.
double columnTitleCentreTwips(int k);

/// A rectangle in twips, relative to the window's client area.
struct TwipsRect {
    int left, top, width, height;
};

/// One control of the panel window: its name, kind, caption, place and look.
struct ControlSpec {
    std::string_view name;
    ControlKind kind;
    std::string_view caption; ///< UTF-8; empty for none
    TwipsRect rect;
    std::string_view tooltip = {};
    ControlStyle style = ControlStyle::Plain;
    unsigned lineColour = 0x000000; ///< 0xRRGGBB, lines only
    bool grid = false;              ///< one of the thirty runway grid buttons
    bool eastward = false;          ///< grid buttons: in the 0x sub-column (else 2x)
};

/// The runway designator labels of the grid rows, top to bottom: under the 0x set, the 2x set.
inline constexpr std::array<std::string_view, 3> kEastLabels{"Label3", "Label4", "Label5"};
inline constexpr std::array<std::string_view, 3> kWestLabels{"Label6", "Label7", "Label8"};

/// Every control of the window, in creation (and focus) order.
std::span<const ControlSpec> controlTable();

/// The control of that name, or nullptr.
const ControlSpec* findControl(std::string_view name);

/// Twips to pixels: the panel's fixed 15 twips a pixel.
constexpr int twipsToPixels(int twips) {
    return twips >= 0 ? (twips + 7) / 15 : -((-twips + 7) / 15);
}

/// A rectangle in pixels: on the screen, or within the window's client area.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
    bool contains(int px, int py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

/// Where a control of that place stands in the client area, in pixels; at least one pixel
/// wide and high, so that a thin line still shows.
constexpr PixelRect controlPixels(const TwipsRect& r) {
    return {twipsToPixels(r.left), twipsToPixels(r.top), std::max(1, twipsToPixels(r.width)),
            std::max(1, twipsToPixels(r.height))};
}

/// Client size of the window in twips: the width, and the three heights it takes at run time.
inline constexpr int kClientWidthTwips = 5955;
inline constexpr int kDesignClientHeightTwips = 5760;
inline constexpr int kCompactHeightTwips = 945;  ///< header and grid
inline constexpr int kMessageHeightTwips = 1350; ///< plus the message line
inline constexpr int kExtraHeightTwips = 1830;   ///< plus the extra row
