/*
 * Checks the row stripes and column widths that Module1 gives to Qt item views. Stripe heights are
 * computed in twips, 15 to a pixel, while column widths are in pixels. The column functions act
 * only on a tree view whose header is in use and leave other views alone.
 */
#include "core/module1_list_view.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QTreeView>

using namespace Module1;

TEST(Module1ListView, StripeBandHeights)
{
    // The expected heights are worked out from these same metrics, so the test holds even if
    // another font is substituted.
    const QFontMetrics fm(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    // A fixed row height counts alone: 17 * 15 = 255. With 0 rows the font decides, as one pixel
    // plus the font height, and spacing adds 60 twips, or 4 pixels. A font 14 pixels high would
    // give 15 + 210 = 225, or 285 with spacing.
    struct Row {
        bool spacing;
        int rows;
        int expected;
    } rows[] = {
        {false, 17, 255},   // the play list: 17 pixels a row, 510 twips the pair of bands
        {true, 17, 255},    // a fixed row height overrides the spacing
        {false, 0, 15 + fm.height() * 15},
        {true, 0, 15 + fm.height() * 15 + 60},
    };
    for (const Row &r : rows)
        EXPECT_EQ(stripeBandTwips(fm, r.spacing, r.rows), r.expected) << r.spacing << " " << r.rows;
}

TEST(Module1ListView, StripesAlternateTheTwoBandColours)
{
    QTreeView view;
    QLabel picture;
    // Shown first, so that isHidden() below can only be true because the call hid it.
    picture.show();
    EXPECT_EQ(SetListViewRowStripes(&view, &picture, false, 17), 255);
    EXPECT_TRUE(view.alternatingRowColors());
    EXPECT_EQ(view.palette().color(QPalette::Base), QColor(252, 232, 231));
    EXPECT_EQ(view.palette().color(QPalette::AlternateBase), QColor(234, 249, 253));
    EXPECT_TRUE(picture.isHidden());
}

TEST(Module1ListView, ColumnWidthsOnlyInReportViewAndForExistingColumns)
{
    QStandardItemModel model(3, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("文件名"), QStringLiteral("大小"), QStringLiteral("a very long header caption")});
    // Column 1 needs its width for this content and column 3 for its caption, so the automatic
    // sizing is tried on both.
    model.setItem(0, 0, new QStandardItem(QStringLiteral("a rather long file name in the first row.mp3")));
    QTreeView view;
    view.setModel(&model);
    view.resize(800, 400);
    view.show();
    QHeaderView *header = view.header();
    for (int i = 0; i < 3; ++i)
        header->resizeSection(i, 40);

    MListView::SetColumnWidth(&view, 0, 99);   // no column 0
    MListView::SetColumnWidth(&view, 4, 99);   // beyond the last header
    EXPECT_EQ(header->sectionSize(0), 40);
    // Column numbers start at 1 and header sections at 0, so column 2 is section 1.
    MListView::SetColumnWidth(&view, 2, 77);
    EXPECT_EQ(header->sectionSize(1), 77);

    MListView::SetAllColumnWidths(&view, MListView::LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_GT(header->sectionSize(0), 100);
    EXPECT_GE(header->sectionSize(2), header->sectionSizeHint(2)); // the header's caption fits
    EXPECT_GT(header->sectionSize(2), 100);

    // Another view mode: nothing changes.
    header->hide();
    // With its header hidden the tree view no longer counts as a report view. Had the call worked,
    // the first column would have shrunk from over 100 pixels to a few.
    MListView::SetAllColumnWidths(&view, 5);
    EXPECT_GT(header->sectionSize(0), 100);
    QListView icons;
    icons.setModel(&model);
    MListView::SetAllColumnWidths(&icons, 5);
    // A QListView has no header to give, so the answer is null and callers must check for it.
    EXPECT_EQ(MListView::reportHeader(&icons), nullptr);

    // A report view without columns is left alone.
    QStandardItemModel empty;
    QTreeView bare;
    bare.setModel(&empty);
    MListView::SetAllColumnWidths(&bare, MListView::LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_EQ(bare.header()->count(), 0);
}
