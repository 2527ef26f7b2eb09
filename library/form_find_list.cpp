/*
 * Searches either the loaded list or the whole database for a text and adds the hits to the result
 * list of the main window. Command1_Click compares the cells of one column and copies matching
 * rows through CopyItemToResults; Command3_Click gathers records from the database and appends
 * them in one batch. Both end in finish(), which closes the window and brings the results forward,
 * even when nothing was found. Each search works on the main window's models directly, so that
 * window must outlive this one.
 */
#include "library/form_find_list.h"

#include "library/list_commands.h"
#include "library/main_form_library_state.h"
#include "library/module_database.h"
#include "core/module1_list_view.h"
#include "platform/controls/list_view.h"
#include "platform/controls/tab_controls.h"
#include "platform/database/sql_transaction.h"
#include "platform/runtime/text.h"
#include "shell/main_form.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr int kTwipsPerPixel = 15;
// Counted from 1, as in Command1_Click: column 1 is the row's own text and column 4 is sub-item 3.
constexpr int kFirstTagColumn = 4; // "采样" and the columns after it

QGroupBox *frame(QWidget *parent, const QString &caption)
{
    auto *box = new QGroupBox(caption, parent);
    return box;
}

} // namespace

// Without a parent the dialog belongs to the main window.
FormFindList::FormFindList(MainForm &main, QWidget *parent)
    : QDialog(parent ? parent : &main, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_main(main)
{
    setObjectName(QStringLiteral("FormFindList"));
    setWindowTitle(QStringLiteral("查找"));
    setModal(true);

    Frame1 = frame(this, QStringLiteral("在当前专辑查找"));
    Combo1 = new QComboBox(Frame1);
    Combo1->setEditable(false);
    Text1 = new QLineEdit(Frame1);
    Command1 = new QPushButton(QStringLiteral("确定"), Frame1);
    Command2 = new QPushButton(QStringLiteral("取消"), Frame1);
    auto *g1 = new QGridLayout(Frame1);
    g1->addWidget(new QLabel(QStringLiteral("在："), Frame1), 0, 0);
    g1->addWidget(Combo1, 0, 1);
    g1->addWidget(new QLabel(QStringLiteral("查找："), Frame1), 0, 2);
    g1->addWidget(Text1, 0, 3);
    g1->addWidget(Command1, 0, 4);
    g1->addWidget(Command2, 0, 5);

    Frame2 = frame(this, QStringLiteral("在所有专辑中查找"));
    Text2 = new QLineEdit(Frame2);
    Command3 = new QPushButton(QStringLiteral("确定"), Frame2);
    Command4 = new QPushButton(QStringLiteral("取消"), Frame2);
    auto *g2 = new QGridLayout(Frame2);
    g2->addWidget(new QLabel(QStringLiteral("查找文件名："), Frame2), 0, 0);
    g2->addWidget(Text2, 0, 1);
    g2->addWidget(Command3, 0, 2);
    g2->addWidget(Command4, 0, 3);

    // Enter in Text1 searches; Enter in Text2 does nothing, so no button is a default one.
    for (QPushButton *b : {Command1, Command2, Command3, Command4})
        b->setAutoDefault(false);
    connect(Text1, &QLineEdit::returnPressed, this, [this] { Command1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it sizes the frames and fills the combo box made above.
    Form_Load();
}

void FormFindList::Form_Load()
{
    // Twips to pixels: 6000 / 15 = 400 wide and 1455 / 15 = 97 high, which leaves each frame 392
    // by 89 inside the margins of 4.
    const int width = 6000 / kTwipsPerPixel;
    const int height = 1455 / kTwipsPerPixel;
    setMinimumHeight(height);
    resize(width, height);
    // Both frames share one place; the opener shows one.
    Frame1->setGeometry(4, 4, width - 8, height - 8);
    Frame2->setGeometry(Frame1->geometry());
    Combo1->clear();
    Combo1->addItems(m_main.ListView1->ColumnHeaders().Captions());
    Combo1->setCurrentIndex(0);
}

void FormFindList::CopyItemToResults(int index)
{
    ListViewModel *from = m_main.ListView1->listModel();
    ListViewModel *to = m_main.ListView2->listModel();
    if (!from->validRow(index - 1))
        return;
    const ListRow &row = from->row(index - 1);
    // append returns the new row's number, or a negative one when it added nothing; the sub-items
    // and the tag must not be written then.
    const int r = to->append(row.key, row.text);
    if (r < 0)
        return;
    // The result list's column count sets the limit. Column 0 is the text already given to append,
    // so the copy starts at 1.
    const int columns = m_main.ListView2->ColumnHeaders().Count();
    for (int k = 1; k < columns; ++k)
        to->setSubItem(r, k, from->subItem(index - 1, k));
    to->setTag(r, from->tag(index - 1));
}

void FormFindList::finish()
{
    accept();
    m_main.SSTab1->setTab(1);
}

void FormFindList::Command1_Click()
{
    const QString text = Text1->text();
    if (text.isEmpty())
        return;
    Command1->setEnabled(false);
    // The window may be destroyed while the tag walk below handles events, so no member may be
    // touched after it until self has been checked.
    QPointer<FormFindList> self(this);
    ListViewModel *model = m_main.ListView1->listModel();
    model->settle();
    if (model->count() > 0) {
        const QStringList captions = m_main.ListView1->ColumnHeaders().Captions();
        // indexOf gives -1 for a caption that is not there, which becomes 0 here and passes both
        // tests below without a search.
        const int column = int(captions.indexOf(Combo1->currentText())) + 1; // 1-based
        // Cells from this column on hold tag data, which is read into the list before they are
        // compared; a search in columns 1 to 3 goes without that walk.
        if (column >= kFirstTagColumn) {
            m_main.显示音乐文件信息();
            if (!self)
                return;
        }
        if (column >= 1) {
            // The tag walk let events through: the rows are read as they are now.
            for (int r = 0; r < model->count(); ++r) {
                // Column 1 is the row text, and column 3, for example, is sub-item 2.
                const QString cell = column == 1 ? model->row(r).text : model->subItem(r, column - 1);
                if (cell.contains(text, Qt::CaseInsensitive))
                    CopyItemToResults(r + 1);
            }
        }
    }
    MListView::SetAllColumnWidths(m_main.ListView2, MListView::LVSCW_AUTOSIZE_USEHEADER);
    Command1->setEnabled(true);
    finish();
}

void FormFindList::Command3_Click()
{
    const QString text = Text2->text();
    // Trimming serves only this test; the search gets the text with its spaces as typed.
    if (Text::Trim(text).isEmpty())
        return;
    ListViewModel *to = m_main.ListView2->listModel();
    std::vector<NewListItem> hits;
    GoneRecords gone;
    ModuleDataBase::DbConnection conn;
    if (ModuleDataBase::OpenDatabase(conn)) {
        // The callback returns true on every path, for skipped records as well as for hits. It
        // only collects: the list and the database are changed after the search has returned.
        ModuleDataBase::SearchEntriesByFileName(conn, text, [&](const ModuleDataBase::MediaRecord &r) {
            const QString path = storedPath(r.文件路径网址);
            const QString name = Text::Trim(r.文件名);
            if (path.isEmpty() || name.isEmpty())
                return true;
            const QString size = Text::Trim(r.文件大小);
            const QString type = Text::Trim(r.文件类型);
            NewListItem hit;
            hit.key = path;
            hit.text = name;
            // The record's id travels with the row as its tag.
            hit.tag = r.id;
            // A key that is not local cannot be looked up on disk, so it is a hit without a file
            // test. Its size is shown only when sizeValue accepts the text, else the cell stays
            // empty.
            if (!isLocalKey(path)) {
                double kb = 0;
                hit.subItems = {ListCommands::sizeValue(size, kb) ? size : QString(), type};
            } else if (ListCommands::fileIsThere(path)) {
                hit.subItems = {size, type};
            } else {
                // Like the album load: only a file gone from a folder that is there loses its
                // record; an unmounted disk keeps its entries.
                if (nameIsFree(path))
                    gone.noteIfFolderCanTell(r.id, path);
                // A missing local file is never a hit, whether or not its record was noted for
                // deletion.
                return true;
            }
            hits.push_back(std::move(hit));
            return true;
        });
        // The deletion waits until the search is over, so no record is removed while the records
        // are still being read, and it needs the connection still open.
        gone.deleteAll(conn);
    }
    // Reached after a failed open too; the batch is then empty and the window still closes.
    ModuleDataBase::CloseDatabase(conn);
    to->appendMany(hits);
    MListView::SetAllColumnWidths(m_main.ListView2, MListView::LVSCW_AUTOSIZE_USEHEADER);
    m_main.ListView2->Refresh();
    finish();
}
