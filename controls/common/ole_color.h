#pragma once

// Colours as the controls keep them: a 32-bit value whose high bit names a system colour
// (the low bits are its index, as 0x8000000F for the button face); any other value is
// 0x00BBGGRR. Controls turn a system colour into its current RGB value before drawing.
//
//   QColor oleColorToQColor(OleColor c)  the colour to draw with
//   OleColor rgbColor(int r, int g, int b)
//
// System colour indexes map onto the application palette (button face, window, texts...).

#include <QColor>
#include <cstdint>

using OleColor = std::uint32_t;

namespace SysColor {
constexpr OleColor ScrollBar = 0x80000000u;
constexpr OleColor Desktop = 0x80000001u;
constexpr OleColor ActiveCaption = 0x80000002u;
constexpr OleColor InactiveCaption = 0x80000003u;
constexpr OleColor Menu = 0x80000004u;
constexpr OleColor Window = 0x80000005u;
constexpr OleColor WindowFrame = 0x80000006u;
constexpr OleColor MenuText = 0x80000007u;
constexpr OleColor WindowText = 0x80000008u;
constexpr OleColor CaptionText = 0x80000009u;
constexpr OleColor Highlight = 0x8000000Du;
constexpr OleColor HighlightText = 0x8000000Eu;
constexpr OleColor ButtonFace = 0x8000000Fu;
constexpr OleColor ButtonShadow = 0x80000010u;
constexpr OleColor GrayText = 0x80000011u;
constexpr OleColor ButtonText = 0x80000012u;
constexpr OleColor ButtonHighlight = 0x80000014u;
constexpr OleColor DarkShadow3D = 0x80000015u;
constexpr OleColor Light3D = 0x80000016u;
constexpr OleColor InfoText = 0x80000017u;
constexpr OleColor InfoBackground = 0x80000018u;
} // namespace SysColor

constexpr OleColor rgbColor(int r, int g, int b)
{
    return static_cast<OleColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

constexpr bool isSystemColor(OleColor c) { return (c & 0x80000000u) != 0; }

// The current RGB value of a system colour index (0 to 30); black for unknown ones.
QColor systemColor(int index);

QColor oleColorToQColor(OleColor c);
