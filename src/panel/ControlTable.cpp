// SPDX-License-Identifier: MIT
#include "ControlTable.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using enum ControlKind;
using enum ControlStyle;

// Line colours are 0xRRGGBB with the top byte left at zero. QColor::fromRgb ignores alpha, so the
// frames that buildControls fills with them still come out opaque.
constexpr unsigned kDarkGrey = 0x404040;
constexpr unsigned kBlack = 0x000000;

// Grid buttons of one column pair: the 0x sub-column at `east`, the 2x one at `west`,
// rows at top 210 (EDDT), 460 (EDDI) and 720 (EDDB).
#define GRID(name, caption, left, top, east)                                                       \
    ControlSpec { name, Button, caption, {left, top, 225, 225}, {}, Plain, 0, true, east }

// Places are in twips and are rounded to pixels only when the widgets are built: Command1 at
// {3045, 210, 225, 225} becomes 203, 14, 15, 15. Names must stay unique, because each becomes an
// object name by which Form1 finds its widget again. The designator labels' left edges are tied to
// the grid: at 315, the first word is centred at 315 + 105 + 112.5 = 532.5, the middle of the 2x
// place at 420, so moving a grid column means moving these too.
constexpr auto kControls = std::to_array<ControlSpec>({
    // Runway grid. Command1 comes first: it holds the focus when the window is first shown.
    GRID("Command1", "V", 3045, 210, true),
    GRID("Command3", "V", 3045, 460, true),
    GRID("Command5", "V", 3045, 720, true),
    GRID("Command2", "V", 3360, 210, false),
    GRID("Command4", "V", 3360, 460, false),
    GRID("Command6", "V", 3360, 720, false),
    GRID("Command21", "X", 105, 210, true),
    GRID("Command25", "X", 105, 460, true),
    GRID("Command22", "X", 105, 720, true),
    GRID("Command23", "X", 420, 210, false),
    GRID("Command24", "X", 420, 460, false),
    GRID("Command20", "X", 420, 720, false),
    GRID("Command13", "T", 840, 210, true),
    GRID("Command18", "T", 840, 460, true),
    GRID("Command17", "T", 840, 720, true),
    GRID("Command16", "T", 1155, 210, false),
    GRID("Command15", "T", 1155, 460, false),
    GRID("Command14", "T", 1155, 720, false),
    GRID("Command41", "I", 1575, 210, true),
    GRID("Command40", "I", 1575, 460, true),
    GRID("Command39", "I", 1575, 720, true),
    GRID("Command38", "I", 1890, 210, false),
    GRID("Command37", "I", 1890, 460, false),
    GRID("Command36", "I", 1890, 720, false),
    GRID("Command7", "L", 2310, 210, true),
    GRID("Command8", "L", 2310, 460, true),
    GRID("Command9", "L", 2310, 720, true),
    GRID("Command10", "L", 2625, 210, false),
    GRID("Command11", "L", 2625, 460, false),
    GRID("Command12", "L", 2625, 720, false),

    // Header strip.
    {"Label1", Label, " Taxi      Take      ILS      Land    Vacate       Contact       Calibr",
     {105, -20, 5475, 225}, {}, ColumnTitles},
    {"Label10", Label, "", {0, 0, 225, 225}},
    {"Label9", Label, "", {5565, 0, 435, 225}},
    {"Line6", Line, "", {0, 170, 5985, 15}, {}, Plain, kDarkGrey},

    // Separator lines.
    {"Line1", Line, "", {735, 0, 30, 945}, {}, Plain, kDarkGrey},
    {"Line4", Line, "", {1470, 0, 30, 945}, {}, Plain, kBlack},
    {"Line5", Line, "", {2205, 0, 30, 945}, {}, Plain, kDarkGrey},
    {"Line11", Line, "", {2940, 0, 30, 945}, {}, Plain, kDarkGrey},
    {"Line2", Line, "", {3675, 0, 30, 945}, {}, Plain, kBlack},
    {"Line3", Line, "", {5040, 0, 30, 945}, {}, Plain, kDarkGrey},

    // Runway designators, hidden until a direction view shows them; their captions, like those
    // of the contact column and the extra row, come from the profile.
    {"Label3", Label, "", {315, 220, 3795, 225}, {}, Designators},
    {"Label4", Label, "", {315, 470, 3795, 225}, {}, Designators},
    {"Label5", Label, "", {315, 730, 3795, 225}, {}, Designators},
    {"Label6", Label, "", {0, 220, 3795, 225}, {}, Designators},
    {"Label7", Label, "", {0, 470, 3795, 225}, {}, Designators},
    {"Label8", Label, "", {0, 730, 3795, 225}, {}, Designators},

    // Contact column.
    {"Command26", Button, "", {3780, 210, 540, 225}},
    {"Command27", Button, "", {3780, 460, 540, 225}},
    {"Command28", Button, "", {3780, 720, 540, 225}},
    {"Command29", Button, "", {4410, 210, 540, 225}},
    {"Command30", Button, "", {4410, 460, 540, 225}},
    {"Command31", Button, "", {4410, 720, 540, 225}},

    // Calibration column.
    {"Command32", Button, "PC", {5145, 210, 435, 280}, "Auf Pro-Controller Eingabezeile ausrichten"},
    {"Command42", Button, "0", {5145, 510, 435, 210}, "Nur RWY's 0x anzeigen"},
    {"Command43", Button, "2", {5145, 730, 435, 210}, "Nur RWY's 2x anzeigen"},
    {"Check1", CheckBox, "", {5670, 210, 225, 225}, "Text nicht senden, nur anzeigen (wenn Haken)"},
    {"Command44", Button, "A", {5670, 490, 225, 450}, "Alle RWY's zeigen"},

    // Message line.
    {"Label2", Label, "", {105, 945, 5790, 435}, {}, BlueBold},

    // Extra row.
    {"Command46", Button, "", {105, 1470, 855, 330}},
    {"Command47", Button, "", {1050, 1470, 960, 330}},
    {"Command49", Button, "", {2100, 1470, 855, 330}},
    {"Command50", Button, "", {3045, 1470, 855, 330}},
    {"Command51", Button, "", {3990, 1470, 855, 330}},
    {"Command48", Button, "Back", {4935, 1470, 960, 330}},

    // Lower area, never in view.
    {"Text2", TextBox, "", {105, 2415, 5685, 435}},
    {"Text3", TextBox, "", {105, 2940, 5685, 435}},
    {"Text1", TextBox, "", {105, 3465, 1380, 285}},
    {"Command19", Button, "", {2415, 3780, 435, 225}},
    {"Command33", Button, "Metar", {105, 3990, 960, 330}},
    {"Command35", Button, "test", {2415, 4095, 435, 330}},
    {"Command34", Button, "Auslöse-Button", {105, 4410, 1380, 330}},
    {"Command45", Button, "POS-Abfrage Button", {105, 4830, 1800, 330}},
});

#undef GRID

} // namespace

// The span views the static table without copying it, so it and the string views inside stay valid
// for the whole run.
std::span<const ControlSpec> controlTable() { return kControls; }

// Names are compared exactly, case included, in a linear search. The result points into the static
// table, so the caller must not free it.
const ControlSpec* findControl(std::string_view name) {
    for (const auto& c : kControls)
        if (c.name == name)
            return &c;
    return nullptr;
}

// Works the column bounds out from the table's own separator lines at each call, so moving a line
// also moves the titles beside it. For k = 1 the column runs from 735 + 30 = 765 to 1470; its
// middle, 1117.5, less the header's left edge of 105 gives 1012.5.
double columnTitleCentreTwips(int k) {
    // The table must hold a ColumnTitles entry: its place is read below without a null check.
    const ControlSpec* header = nullptr;
    std::vector<TwipsRect> lines; // the upright ones, left to right
    for (const auto& c : kControls) {
        if (c.style == ColumnTitles)
            header = &c;
        // Being taller than wide is what marks a column separator. It keeps out Line6, the 5985 by
        // 15 rule under the header, which would otherwise count as a column bound.
        if (c.kind == Line && c.rect.height > c.rect.width)
            lines.push_back(c.rect);
    }
    // The lookup by index below needs neighbours side by side; sorting frees the table from having
    // to list its lines from left to right.
    std::sort(lines.begin(), lines.end(),
              [](const TwipsRect& a, const TwipsRect& b) { return a.left < b.left; });
    // Six lines bound seven columns, 0 to 6, so the line count is itself a valid column. A k
    // outside that range gets the nearest end column instead of reading past the vector.
    const int column = std::clamp(k, 0, int(lines.size()));
    // A column starts at the right edge of the line before it, so the line's thickness is not
    // counted as column space. Column 0 has no such line and starts at 0, not at the header's own
    // left edge of 105.
    const int left = column == 0 ? 0 : lines[column - 1].left + lines[column - 1].width;
    // The last column has no line after it and ends with the header: from 5070 to 105 + 5475 =
    // 5580 for k = 6, which gives 5325 - 105 = 5220.
    const int right = column < int(lines.size()) ? lines[column].left
                                                 : header->rect.left + header->rect.width;
    // The bounds are in window coordinates, but the label paints from its own left edge, hence the
    // subtraction. Dividing by 2.0 keeps the half twip, as in 262.5 for k = 0; rounding waits
    // until the text is drawn in pixels.
    return (left + right) / 2.0 - header->rect.left;
}
