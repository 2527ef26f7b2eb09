#pragma once

// Row stripes and column widths for the program's list views.
//
//   Module1::SetListViewRowStripes(view, picLVbg, false, 17);
//   MListView::SetAllColumnWidths(view, MListView::LVSCW_AUTOSIZE_USEHEADER);
//   MListView::SetColumnWidth(view, 2, 120);          // column numbers count from 1
//
// These work on the item view itself (a QTreeView or QTableView, or the view inside the
// platform's ListView): a view with a visible header counts as a report view. As in the
// design, nothing here traps the views' errors; a null view is the caller's fault.

#include <QColor>

class QAbstractItemView;
class QFontMetrics;
class QHeaderView;
class QWidget;

namespace Module1 {

// The two bands: odd rows (the first) and even rows.
inline const QColor kStripeOdd = QColor(252, 232, 231);
inline const QColor kStripeEven = QColor(234, 249, 253);

// The band height in whole twips: one pixel plus the font's line height (the height of "b"), four pixels
// more with extra spacing; rows != 0 replaces both by rows pixels.
int stripeBandTwips(const QFontMetrics &font, bool spacing, int rows);

// Gives the view alternating row colours in the two band colours. The design drew the bands
// into a hidden picture box tiled behind the list; Qt paints alternating rows itself, so the
// picture box is only hidden. Gives the band height in twips.
int SetListViewRowStripes(QAbstractItemView *view, QWidget *pictureBox, bool spacing, int rows);

} // namespace Module1

namespace MListView {

constexpr int LVSCW_AUTOSIZE = -1;            // fit the contents
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;  // fit the contents and the header

// The horizontal header of a report view, or nullptr when the view is in another view mode.
QHeaderView *reportHeader(QAbstractItemView *view);

// Sets one column's width (pixels or one of the values above); ignored unless the view is in
// report view and 1 <= column <= the number of columns.
void SetColumnWidth(QAbstractItemView *view, int column, int width);
void SetAllColumnWidths(QAbstractItemView *view, int width);

} // namespace MListView
