/*
 * Colours the rows of an item view in two alternating bands and sizes its columns. The stripes are
 * set through the view's palette; the widths go through the header that reportHeader finds, and
 * without one the width functions do nothing. Callers count columns from 1, Qt from 0.
 */
#include "core/module1_list_view.h"

#include "platform/controls/list_view_model.h"
#include "platform/runtime/numbers.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPalette>
#include <QTableView>
#include <QTreeView>

namespace Module1 {

int stripeBandTwips(const QFontMetrics &font, bool spacing, int rows)
{
    if (rows != 0)
        return kTwipsPerPixel * rows;
    // At 15 twips to the pixel, a font 16 pixels high gives 15 + 240 = 255, or 315 with spacing.
    // With rows = 17 the early return gives 255 whatever the font and spacing.
    int h = int(roundHalfEven(kTwipsPerPixel + double(font.height()) * kTwipsPerPixel));
    if (spacing)
        h += 4 * kTwipsPerPixel;
    return h;
}

int SetListViewRowStripes(QAbstractItemView *view, QWidget *pictureBox, bool spacing, int rows)
{
    if (pictureBox) {
        pictureBox->setFont(view->font());
        pictureBox->hide();
    }
    const int band = stripeBandTwips(QFontMetrics(view->font()), spacing, rows);
    QPalette palette = view->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        // Qt paints row 0, the first row, with Base, so Base takes the odd colour. The Disabled
        // group keeps its own colours.
        palette.setColor(group, QPalette::Base, kStripeOdd);
        palette.setColor(group, QPalette::AlternateBase, kStripeEven);
    }
    view->setPalette(palette);
    view->setAlternatingRowColors(true);
    return band;
}

} // namespace Module1

namespace MListView {

QHeaderView *reportHeader(QAbstractItemView *view)
{
    QHeaderView *header = nullptr;
    if (auto *tree = qobject_cast<QTreeView *>(view))
        header = tree->header();
    else if (auto *table = qobject_cast<QTableView *>(view))
        header = table->horizontalHeader();
    // isHidden, unlike a test of isVisible, also accepts a header whose window has not been shown
    // yet.
    return header && !header->isHidden() ? header : nullptr;
}

void SetColumnWidth(QAbstractItemView *view, int column, int width)
{
    QHeaderView *header = reportHeader(view);
    if (!header || column < 1 || column > header->count())
        return;
    const int index = column - 1;
    // A fit measures the rows the view holds: rows appended in this burst must reach it first.
    if (auto *rows = qobject_cast<ListViewModel *>(view->model()); rows && (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER))
        rows->settle();
    if (width == LVSCW_AUTOSIZE)
        width = view->sizeHintForColumn(index);
    else if (width == LVSCW_AUTOSIZE_USEHEADER)
        width = std::max(view->sizeHintForColumn(index), header->sectionSizeHint(index));
    // Qt hints -1 for a view without a model; like other negative widths left at this point, it
    // keeps the column as it is.
    if (width >= 0)
        header->resizeSection(index, width);
}

void SetAllColumnWidths(QAbstractItemView *view, int width)
{
    QHeaderView *header = reportHeader(view);
    if (!header)
        return;
    // The autosize value is passed on unresolved, so each column is fitted to its own contents.
    for (int column = 1; column <= header->count(); ++column)
        SetColumnWidth(view, column, width);
}

} // namespace MListView
