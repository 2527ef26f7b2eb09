#pragma once

// ListView: the report-view list of the windows, a QTreeView over one ListViewModel.
//   lv->ColumnHeaders().Add("文件名", 200);  lv->ColumnHeaders().Item(1).setWidth(-2) // fit
//   lv->ListItems().Add("key", "text", "icon").setSubItems(1, "12.000");
//   lv->setSmallIcons(&imageList);  lv->setMultiSelect(true);
//   lv->SelectedItem() (null when nothing is selected), setSelectedItem(item)
//   one-shot sort: lv->setSortKey(2); lv->setSortOrder(Qt::DescendingOrder); lv->setSorted(true);
//   lv->setSorted(false);  or simply lv->SortBy(2, Qt::DescendingOrder). Sorting compares texts
//   without regard to case and keeps ties in order; while Sorted stays on, added rows take their
//   place when an index is next read (or the event loop runs); text changes do not move rows.
//   lv->HitTest(x, y) (pixels of the control) -> ListItem or null
//   label editing of column 0: setLabelEdit(lvwAutomatic|lvwManual), StartLabelEdit(),
//   signals beforeLabelEdit(bool &cancel), afterLabelEdit(bool &cancel, QString &newString)
// Events are signals with VB arguments (buttons, shift and key codes as in VbInput):
//   itemClick(ListItem), click(), dblClick(), keyDown(int &keyCode, int shift), keyUp(...),
//   keyPress(int &keyAscii),
//   mouseDown/mouseUp/mouseMove(button, shift, x, y), columnClick(int column /*1-based*/),
//   with setOLEDropMode(1): oleDragOver(data, int &effect, button, shift, x, y, state), oleDragDrop(...).
// Rows can be dragged out of the list (Qt's item drag).
// Selected flags live in the model; the view's selection follows them (and the other way).
#include "platform/controls/list_items.h"

#include <QTreeView>

class ImageList;
class QMimeData;
class ListView;

class ColumnHeader {
public:
    ColumnHeader() = default;
    ColumnHeader(ListView *view, int index) : m_view(view), m_index(index) {}
    bool isNull() const;
    int Index() const { return m_index; }            // 1-based
    int SubItemIndex() const { return m_index - 1; } // 0 = Text
    QString Text() const;
    void setText(const QString &caption);
    int Width() const; // pixels
    // Pixels; -1 fits the contents, -2 fits the contents and the caption.
    void setWidth(int width);
    // Qt::AlignLeft, AlignRight or AlignHCenter; the first column stays left-aligned.
    Qt::Alignment Alignment() const;
    void setAlignment(Qt::Alignment alignment);

private:
    ListView *m_view = nullptr;
    int m_index = 0;
};

class ColumnHeaderCollection {
public:
    explicit ColumnHeaderCollection(ListView *view) : m_view(view) {}
    int Count() const;
    ColumnHeader Add(const QString &caption, int width = -1);
    ColumnHeader Item(int index) const;
    ColumnHeader operator()(int index) const { return Item(index); }
    QStringList Captions() const;
    bool Remove(int index);
    void Clear();

private:
    ListView *m_view;
};

class ListView : public QTreeView {
    Q_OBJECT
public:
    enum LabelEditMode { lvwAutomatic = 0, lvwManual = 1 };

    explicit ListView(QWidget *parent = nullptr);
    ~ListView() override;
    using QTreeView::edit;

    ListViewModel *listModel() const { return m_model; }
    ListItemCollection ListItems() const { return ListItemCollection(m_model); }
    ColumnHeaderCollection ColumnHeaders() { return ColumnHeaderCollection(this); }

    ListItem SelectedItem() const;
    // Selects the row and makes it the current row and the start of the next Shift+click.
    // While a name is being edited the edit stays open: the row becomes current when it ends.
    void setSelectedItem(const ListItem &item);
    bool MultiSelect() const { return m_model->multiSelect(); }
    void setMultiSelect(bool on);

    bool Sorted() const { return m_model->sorted(); }
    void setSorted(bool on) { m_model->setSorted(on); }
    int SortKey() const { return m_model->sortKey(); }
    void setSortKey(int column) { m_model->setSortKey(column); }
    Qt::SortOrder SortOrder() const { return m_model->sortOrder(); }
    void setSortOrder(Qt::SortOrder order) { m_model->setSortOrder(order); }
    void SortBy(int column, Qt::SortOrder order) { m_model->sort(column, order); }

    LabelEditMode LabelEdit() const { return m_labelEdit; }
    void setLabelEdit(LabelEditMode mode);
    void StartLabelEdit();
    // While afterLabelEdit runs: the row whose name was edited (it need not be selected).
    // Null outside that signal.
    ListItem EditedItem() const;
    // While afterLabelEdit runs: the label the editor opened with (the row may have been
    // given another text since).
    QString LabelBeforeEdit() const { return m_labelBeforeEdit; }

    ListItem HitTest(int x, int y) const;
    ImageList *SmallIcons() const { return m_model->imageList(); }
    void setSmallIcons(ImageList *images) { m_model->setImageList(images); }
    // Brings the view's selection in step with the Selected flags now (it also happens by itself).
    void syncSelection();
    // Shows every row added so far and the selection now; rows added in a burst otherwise reach
    // the view when the event loop next runs. Call it before Qt's own view calls (scrollToBottom...).
    void Refresh();

    // Manual drop mode: drags over the control raise oleDragOver/oleDragDrop instead of Qt's
    // own drop handling (OLEDropMode 1); 0 leaves the control to Qt.
    int OLEDropMode() const { return m_oleDropManual ? 1 : 0; }
    void setOLEDropMode(int mode);

signals:
    void oleDragOver(const QMimeData *data, int &effect, int button, int shift, int x, int y, int state);
    void oleDragDrop(const QMimeData *data, int &effect, int button, int shift, int x, int y);
    void itemClick(const ListItem &item);
    void click();
    void dblClick();
    void keyDown(int &keyCode, int shift);
    void keyUp(int &keyCode, int shift);
    void keyPress(int &keyAscii);
    void mouseDown(int button, int shift, int x, int y);
    void mouseUp(int button, int shift, int x, int y);
    void mouseMove(int button, int shift, int x, int y);
    void columnClick(int column);
    void beforeLabelEdit(bool &cancel);
    void afterLabelEdit(bool &cancel, QString &newString);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    bool viewportEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    friend class ColumnHeader;
    friend class ColumnHeaderCollection;
    void onViewSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void scheduleSync();
    void commitLabel(const QModelIndex &index, const QString &text);
    void placeCurrent(int row);

    ListViewModel *m_model;
    bool m_oleDropManual = false;
    LabelEditMode m_labelEdit = lvwAutomatic;
    bool m_syncing = false;
    bool m_selectionDirty = false;
    bool m_syncScheduled = false;
    std::shared_ptr<ListItemAnchor> m_savedCurrent;
    std::shared_ptr<ListItemAnchor> m_editedRow;
    QString m_labelAtOpen;
    QString m_labelBeforeEdit;
    std::shared_ptr<ListItemAnchor> m_currentAfterEdit;
    bool m_currentOnly = false;
    int m_savedScroll = 0;
};
