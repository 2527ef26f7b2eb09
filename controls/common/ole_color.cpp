/*
 * Turns stored colour numbers into drawable colours. oleColorToQColor splits on the high bit:
 * system colours go through systemColor to a palette role, other values are taken apart byte by
 * byte. Nothing is cached, so callers that convert while painting follow the palette in force.
 */
#include "controls/common/ole_color.h"

#include <QApplication>
#include <QPalette>

QColor systemColor(int index)
{
    // Fetched on each call. The lookups below that name a colour group are fixed to it; the rest
    // use the palette's current group.
    const QPalette pal = QApplication::palette();
    switch (index) {
    case 0: return pal.color(QPalette::Button);            // scroll bar
    case 1: return pal.color(QPalette::Dark);              // desktop
    case 2: return pal.color(QPalette::Active, QPalette::Highlight);
    case 3: return pal.color(QPalette::Inactive, QPalette::Highlight);
    case 4: return pal.color(QPalette::Window);            // menu
    case 5: return pal.color(QPalette::Base);              // window background
    case 6: return pal.color(QPalette::Shadow);            // window frame
    case 7: return pal.color(QPalette::WindowText);        // menu text
    case 8: return pal.color(QPalette::Text);              // window text
    case 9: return pal.color(QPalette::Active, QPalette::HighlightedText);
    // Shares the result of the next case: both border indexes give the button colour.
    case 10:
    case 11: return pal.color(QPalette::Button);           // borders
    case 12: return pal.color(QPalette::Dark);             // application workspace
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);           // button face
    case 16: return pal.color(QPalette::Mid);              // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);
    case 18: return pal.color(QPalette::ButtonText);
    case 19: return pal.color(QPalette::Inactive, QPalette::HighlightedText);
    case 20: return pal.color(QPalette::Light);            // button highlight
    case 21: return pal.color(QPalette::Shadow);           // 3D dark shadow
    case 22: return pal.color(QPalette::Midlight);         // 3D light
    case 23: return pal.color(QPalette::ToolTipText);
    case 24: return pal.color(QPalette::ToolTipBase);
    case 26: return pal.color(QPalette::Link);             // hot light
    case 27:
    case 28: return pal.color(QPalette::Highlight);        // gradient captions
    case 29: return pal.color(QPalette::Highlight);        // menu highlight
    case 30: return pal.color(QPalette::Window);           // menu bar
    // Reached by 25, which has no entry, by indexes above 30 and by negative ones.
    default: return QColor(0, 0, 0);
    }
}

QColor oleColorToQColor(OleColor c)
{
    // Clearing the high bit leaves the index: 0x8000000F becomes 15, the button face.
    if (isSystemColor(c))
        return systemColor(static_cast<int>(c & 0x7FFFFFFFu));
    // Red is the lowest byte, so 0x00C00000 gives red 0, green 0, blue 192. Bits 24 to 30 are
    // ignored.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}
