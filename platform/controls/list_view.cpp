/*
 * Shows a ListViewModel in a tree view used as a flat list, and turns Qt's events into 1-based,
 * VB-style signals. The selection lives twice: as flags in the model's rows, which count, and as
 * ranges in Qt's selection model, which are rebuilt from the flags. Changes by the program mark
 * the ranges dirty and are synced later, at the latest before the next viewport event or key is
 * handled; changes by the user go the other way, into the flags. Rows that must be remembered
 * across a sort, an edit or a handler are held by anchor.
 */
#include "platform/controls/list_view.h"

#include "platform/controls/label_edit.h"
#include "platform/controls/vb_input.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QScopedValueRollback>

// --- column headers -------------------------------------------------------------------

bool ColumnHeader::isNull() const
{
    // A header handle names a position, not a certain column. After column 1 is removed, the
    // handle for 2 shows what was column 3, and a handle past the end is null.
    return !m_view || m_index < 1 || m_index > m_view->listModel()->columnHeaderCount();
}

QString ColumnHeader::Text() const
{
    return isNull() ? QString() : m_view->listModel()->columnCaption(m_index - 1);
}

void ColumnHeader::setText(const QString &caption)
{
    if (!isNull())
        m_view->listModel()->setColumnCaption(m_index - 1, caption);
}

Qt::Alignment ColumnHeader::Alignment() const
{
    return isNull() ? Qt::Alignment(Qt::AlignLeft) : m_view->listModel()->columnAlignment(m_index - 1) & Qt::AlignHorizontal_Mask;
}

void ColumnHeader::setAlignment(Qt::Alignment alignment)
{
    if (!isNull())
        m_view->listModel()->setColumnAlignment(m_index - 1, alignment & Qt::AlignHorizontal_Mask);
}

int ColumnHeader::Width() const
{
    return isNull() ? 0 : m_view->header()->sectionSize(m_index - 1);
}

void ColumnHeader::setWidth(int width)
{
    if (isNull())
        return;
    const int c = m_index - 1;
    // A fit measures the rows the view holds: rows appended in this burst must reach it first.
    if (width == -1 || width == -2)
        m_view->listModel()->settle();
    // -1 fits the rows alone, -2 leaves room for the caption too, and other negative widths change
    // nothing.
    if (width == -1)
        m_view->header()->resizeSection(c, m_view->sizeHintForColumn(c));
    else if (width == -2)
        m_view->resizeColumnToContents(c);
    else if (width >= 0)
        m_view->header()->resizeSection(c, width);
}

int ColumnHeaderCollection::Count() const
{
    return m_view->listModel()->columnHeaderCount();
}

ColumnHeader ColumnHeaderCollection::Add(const QString &caption, int width)
{
    const int c = m_view->listModel()->addColumn(caption);
    ColumnHeader header(m_view, c + 1);
    if (width >= 0)
        header.setWidth(width);
    return header;
}

ColumnHeader ColumnHeaderCollection::Item(int index) const
{
    if (index < 1 || index > Count())
        return ColumnHeader();
    return ColumnHeader(m_view, index);
}

QStringList ColumnHeaderCollection::Captions() const
{
    QStringList captions;
    for (int c = 0; c < Count(); ++c)
        captions.append(m_view->listModel()->columnCaption(c));
    return captions;
}

bool ColumnHeaderCollection::Remove(int index)
{
    if (index < 1 || index > Count())
        return false;
    m_view->listModel()->removeColumn(index - 1);
    return true;
}

void ColumnHeaderCollection::Clear()
{
    m_view->listModel()->clearColumns();
}

// --- the view -------------------------------------------------------------------------

ListView::ListView(QWidget *parent) : QTreeView(parent), m_model(new ListViewModel(this))
{
    // The model must be set before the connections below: setModel gives the view a new selection
    // model, and selectionChanged has to be connected to that one.
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true); // keeps 100,000 rows cheap to lay out
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setDragEnabled(true);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    // The delegate does not write to the model itself, so the handlers of afterLabelEdit can still
    // change or refuse the text.
    setItemDelegate(new LabelEditDelegate([this](const QModelIndex &i, const QString &t) { commitLabel(i, t); }, this));
    setLabelEdit(lvwAutomatic);

    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) { emit columnClick(section + 1); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListView::onViewSelectionChanged);
    connect(m_model, &ListViewModel::selectionFlagsChanged, this, &ListView::scheduleSync);
    connect(m_model, &ListViewModel::ensureVisibleRequested, this,
            [this](int r) { scrollTo(m_model->index(r, 0)); });
    // A reorder would make the selection model move one range per selected run; drop the
    // view's ranges first and rebuild them from the flags, which move with their rows.
    connect(m_model, &ListViewModel::aboutToReorder, this, [this] {
        const QModelIndex cur = currentIndex();
        // The anchor follows the row to its new place, which a plain row number would not.
        m_savedCurrent = cur.isValid() ? m_model->anchor(cur.row()) : nullptr;
        m_savedScroll = verticalScrollBar()->value();
        // Without this guard, clearing the ranges would come back through onViewSelectionChanged
        // and wipe the flags from which they are to be rebuilt.
        m_syncing = true;
        selectionModel()->clearSelection();
        m_syncing = false;
        // Otherwise syncSelection would return early after the reorder and leave the view with no
        // selection.
        m_selectionDirty = true;
    });
    connect(m_model, &ListViewModel::reordered, this, [this] {
        // Needed only when the reorder has lost the current index and the row itself is still
        // there.
        if (!currentIndex().isValid() && m_savedCurrent && m_savedCurrent->model) {
            selectionModel()->setCurrentIndex(m_model->index(m_savedCurrent->row, 0), QItemSelectionModel::NoUpdate);
            // The scroll bar's range is stale until the rows are laid out, and the old value could
            // be cut to it.
            executeDelayedItemsLayout();
            verticalScrollBar()->setValue(m_savedScroll);
        }
        m_savedCurrent.reset();
        syncSelection();
    });
}

ListView::~ListView() = default;

void ListView::setMultiSelect(bool on)
{
    m_model->setMultiSelect(on);
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ListView::setLabelEdit(LabelEditMode mode)
{
    m_labelEdit = mode;
    // Without triggers the user cannot start an edit, but StartLabelEdit still can, because it
    // asks with AllEditTriggers.
    setEditTriggers(mode == lvwAutomatic ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                         : QAbstractItemView::NoEditTriggers);
}

ListItem ListView::SelectedItem() const
{
    m_model->settle();
    const QModelIndex cur = currentIndex();
    int r = -1;
    // The current row wins if it is selected, else the first selected one. With rows 2 and 5
    // selected, current row 5 gives 5, and current row 7 gives 2.
    if (cur.isValid() && m_model->validRow(cur.row()) && m_model->row(cur.row()).selected)
        r = cur.row();
    else
        r = m_model->firstSelected();
    return r < 0 ? ListItem() : ListItem(m_model->anchor(r));
}

void ListView::setSelectedItem(const ListItem &item)
{
    // A null item means no selection: the flags are cleared, and the current row stays.
    if (item.isNull()) {
        m_model->setAllSelected(false);
        return;
    }
    item.Index(); // settles the list
    ListItem it = item;
    it.setSelected(true);
    // Done now and not through the queue, so the ranges are right before the current row moves
    // without touching them.
    syncSelection();
    const int row = it.Index() - 1;
    // Qt ends an open editor (and saves what it holds) when the current row moves: a row chosen
    // by the program, a played one above all, must not end the user's half-typed name.
    if (state() == QAbstractItemView::EditingState) {
        // Waits for closeEditor as an anchor, since the row may move or vanish before the edit
        // ends. A later call during the same edit replaces it.
        m_currentAfterEdit = m_model->anchor(row);
        return;
    }
    // This newer choice outdates any row still waiting.
    m_currentAfterEdit.reset();
    placeCurrent(row);
}

void ListView::placeCurrent(int row)
{
    // The view's own setCurrentIndex also makes the row the start of the next Shift+click;
    // the selection itself stays with the flags.
    const QScopedValueRollback<bool> currentOnly(m_currentOnly, true);
    setCurrentIndex(m_model->index(row, 0));
}

QItemSelectionModel::SelectionFlags ListView::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // Qt's setCurrentIndex asks here what to do with the selection. While placeCurrent runs, the
    // answer is nothing.
    return m_currentOnly ? QItemSelectionModel::NoUpdate : QTreeView::selectionCommand(index, event);
}

void ListView::StartLabelEdit()
{
    const ListItem item = SelectedItem();
    if (item.isNull())
        return;
    const QModelIndex i = m_model->index(item.Index() - 1, 0);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    // This passes through the override below, so beforeLabelEdit goes out here too and can stop
    // the edit.
    edit(i, QAbstractItemView::AllEditTriggers, nullptr);
}

// Gives an item only while the handlers of afterLabelEdit run, because commitLabel sets the row
// just before the signal and drops it right after.
ListItem ListView::EditedItem() const
{
    return m_editedRow && m_editedRow->model ? ListItem(m_editedRow) : ListItem();
}

ListItem ListView::HitTest(int x, int y) const
{
    m_model->settle();
    // The point counts from the view's own corner, header included, while indexAt wants it
    // relative to the viewport.
    const QModelIndex i = indexAt(viewport()->mapFrom(this, QPoint(x, y)));
    return i.isValid() ? ListItem(m_model->anchor(i.row())) : ListItem();
}

// --- selection in step ----------------------------------------------------------------

void ListView::scheduleSync()
{
    // Marked on each call, but queued once: a thousand flag changes in one burst end in a single
    // rebuild.
    m_selectionDirty = true;
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the sync, so that a change made during it can queue another.
            m_syncScheduled = false;
            syncSelection();
        },
        Qt::QueuedConnection);
}

void ListView::syncSelection()
{
    if (!m_selectionDirty)
        return;
    // Reset before settling, so that a flag change raised from here on marks the view dirty again
    // and is not lost.
    m_selectionDirty = false;
    m_model->settle();
    // The ranges now change only to match the flags, so onViewSelectionChanged must not write them
    // back.
    m_syncing = true;
    // Clearing first keeps QItemSelectionModel away from comparing two long range lists.
    selectionModel()->clearSelection();
    QItemSelection selection;
    if (m_model->selectedCount() > 0) {
        const int n = m_model->rowCount();
        const int lastColumn = m_model->columnCount() - 1;
        for (int r = 0; r < n; ++r) {
            if (!m_model->row(r).selected)
                continue;
            // Neighbouring rows share one range, which keeps the list short: selected rows 2, 3, 4
            // and 8 give the ranges 2 to 4 and 8 to 8. Setting r to the end lets the loop go on
            // behind the run.
            int end = r;
            while (end + 1 < n && m_model->row(end + 1).selected)
                ++end;
            selection.append(QItemSelectionRange(m_model->index(r, 0), m_model->index(end, lastColumn)));
            r = end;
        }
    }
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::Select);
    m_syncing = false;
    viewport()->update();
}

void ListView::Refresh()
{
    m_model->settle();
    syncSelection();
    viewport()->update();
}

void ListView::onViewSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (m_syncing)
        return;
    // Qt reports only the differences. Rows that lost the selection are cleared first, so moving
    // from row 3 to row 4 does not leave both flagged in between.
    m_model->applyViewSelection(deselected, false);
    m_model->applyViewSelection(selected, true);
}

// --- label editing --------------------------------------------------------------------

bool ListView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // An edit asked for in another column is judged by, and opened in, the first one.
    const QModelIndex first = index.siblingAtColumn(0);
    // The base class still gets the call when no editor is due, because a click on a selected row
    // arms its timer there, and that timer calls edit() again.
    if (!labelEditOpens(this, state() == QAbstractItemView::EditingState, first, trigger))
        return QTreeView::edit(index, trigger, event);
    bool cancel = false;
    emit beforeLabelEdit(cancel);
    if (cancel)
        return false;
    // The row is checked after the signal, since a handler may have changed the list.
    const QString label = m_model->validRow(first.row()) ? m_model->row(first.row()).text : QString();
    if (!QTreeView::edit(first, trigger, event))
        return false;
    // Kept only once the editor is open. It holds the text from before the edit, even if the
    // program changes the row's text meanwhile.
    m_labelAtOpen = label;
    // A row left waiting by an edit whose row went away is no longer the program's choice.
    m_currentAfterEdit.reset();
    return true;
}

void ListView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeView::closeEditor(editor, hint);
    // Asked after the base class has closed the editor, so the state tells whether editing is
    // really over.
    if (state() == QAbstractItemView::EditingState || !m_currentAfterEdit)
        return;
    // Emptied before the current row moves, so that a nested call finds nothing waiting.
    const auto row = std::move(m_currentAfterEdit);
    if (row->model && m_model->validRow(row->row))
        placeCurrent(row->row);
}

void ListView::commitLabel(const QModelIndex &index, const QString &text)
{
    if (!index.isValid() || !m_model->validRow(index.row()))
        return;
    // A handler may sort the list or remove the row; the anchor then still leads to it or shows
    // that it is gone.
    const auto anchor = m_model->anchor(index.row());
    bool cancel = false;
    QString newString = text;
    // For the length of the signal, handlers can ask for the edited row and its former text; both
    // are dropped afterwards.
    m_editedRow = anchor;
    m_labelBeforeEdit = m_labelAtOpen;
    emit afterLabelEdit(cancel, newString);
    m_editedRow.reset();
    m_labelBeforeEdit.clear();
    // Writes the text as the handlers left it, to wherever the row is now. If it moved from row 2
    // to row 6 during the signal, row 6 is written; a cancelled edit or a removed row writes
    // nothing.
    if (!cancel && anchor->model)
        m_model->setText(anchor->row, newString);
}

// --- events ---------------------------------------------------------------------------

bool ListView::viewportEvent(QEvent *event)
{
    // Painting and mouse events pass through here, so they see the new selection even when the
    // queued sync has not run yet.
    if (m_selectionDirty)
        syncSelection();
    return QTreeView::viewportEvent(event);
}

void ListView::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first, so handlers of mouseDown and itemClick already find the selection
    // this press has made.
    QTreeView::mousePressEvent(event);
    VbInput::raiseMouse(this, event, &ListView::mouseDown);
    if (event->button() == Qt::LeftButton) {
        // Looked up after mouseDown went out, so itemClick carries the row under the pointer as
        // the list stands then. A press on empty space raises no itemClick.
        const QModelIndex i = indexAt(event->position().toPoint());
        if (i.isValid())
            emit itemClick(ListItem(m_model->anchor(i.row())));
    }
}

void ListView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    VbInput::raiseMouse(this, event, &ListView::mouseUp);
    // Follows mouseUp on each left release, whether or not a row lies under the pointer.
    if (event->button() == Qt::LeftButton)
        emit click();
}

void ListView::mouseMoveEvent(QMouseEvent *event)
{
    QTreeView::mouseMoveEvent(event);
    VbInput::raiseMouse(this, event, &ListView::mouseMove);
}

void ListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit dblClick();
}

void ListView::keyPressEvent(QKeyEvent *event)
{
    // Keys the name editor lets through (Enter that confirms it, above all) belong to the
    // edit, not to the list: they must not play or delete the row being renamed.
    if (state() == QAbstractItemView::EditingState) {
        event->accept();
        return;
    }
    // Keys reach the view itself and not its viewport, so viewportEvent has not synced for them.
    // Arrow keys must start from the selection as the flags have it.
    if (m_selectionDirty)
        syncSelection();
    // Handlers come before the list's own keys: a key swallowed in keyDown raises no keyPress, and
    // one swallowed in either does not move the selection.
    if (VbInput::raiseKey(this, event->key(), event->modifiers(), &ListView::keyDown)) {
        event->accept(); // the handler swallowed the key
        return;
    }
    if (VbInput::raiseKeyPress(this, event->text(), &ListView::keyPress)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ListView::keyReleaseEvent(QKeyEvent *event)
{
    VbInput::raiseKey(this, event->key(), event->modifiers(), &ListView::keyUp);
    QTreeView::keyReleaseEvent(event);
}

// --- drag and drop --------------------------------------------------------------------

void ListView::setOLEDropMode(int mode)
{
    // Mode 1 sends drags to the oleDragOver and oleDragDrop handlers. Any other mode leaves them
    // to QTreeView and acceptDrops as it stands.
    m_oleDropManual = mode == 1;
    if (m_oleDropManual)
        setAcceptDrops(true);
}

void ListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_oleDropManual)
        return QTreeView::dragEnterEvent(event);
    VbInput::raiseDragOver(this, event, VbInput::vbEnter, &ListView::oleDragOver);
    event->accept(); // keep the drag-over events coming, whatever the effect
}

void ListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_oleDropManual)
        return QTreeView::dragMoveEvent(event);
    VbInput::raiseDragOver(this, event, VbInput::vbOver, &ListView::oleDragOver);
}

void ListView::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (!m_oleDropManual)
        return QTreeView::dragLeaveEvent(event);
    // A leave event carries neither data nor position, so handlers get null and zeros. The effect
    // is there only to fit the signal; what they set is not read.
    int effect = VbInput::vbDropEffectNone;
    emit oleDragOver(nullptr, effect, 0, 0, 0, 0, VbInput::vbLeave);
}

void ListView::dropEvent(QDropEvent *event)
{
    if (!m_oleDropManual)
        return QTreeView::dropEvent(event);
    VbInput::raiseDragDrop(this, event, &ListView::oleDragDrop);
}
