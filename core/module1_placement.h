#pragma once

// Window placement kept in the settings store, and dragging a window without a caption.
//
//   Module1::LoadFormPosition(form);   in the window's load, before it is shown
//   Module1::SaveFormPosition(form);   in its unload
//   Module1::GetScreenResolution();    "1024*768": the primary screen in logical pixels
//   RoundAng::DragWindow(form);        from a left-button press handler
//
// Section = the window's objectName. "分辨率" holds "2" (maximised), "1" (minimised) or the
// screen size text; "上", "左", "宽", "高" hold the bounds in twips (15 per logical pixel) and are
// written only for a normal window. Top and left are the frame's position (as QWidget::move
// takes it), width and height the client size (as QWidget::resize takes it).

#include <QString>

class QWidget;

namespace Module1 {

// A window may ask for a larger first size than half the screen (a QSize property of this
// name; 0 leaves that side alone). It applies only where no saved placement is restored.
inline constexpr char kMinimumFirstSizeProperty[] = "minimumFirstSize";

QString GetScreenResolution();
void SaveFormPosition(QWidget *form);
void LoadFormPosition(QWidget *form);

} // namespace Module1

namespace RoundAng {

// Lets go of any mouse grab and hands the window to the window manager's move loop, as if
// its title bar were pressed. False when the platform cannot move windows that way.
bool DragWindow(QWidget *form);

} // namespace RoundAng
