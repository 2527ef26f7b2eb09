#include "library/album_hold.h"

#include "library/main_form_library_state.h"
#include "platform/controls/tree_view.h"

#include <QMetaObject>

#include <utility>

namespace {

// The click kept during the holds, once none is left; another hold may have begun by the time
// the event loop gets here, and then it waits for that one too.
void loadHeldAlbum(MainForm &form)
{
    MainForm::LibraryState &state = form.library();
    if (state.albumHolds > 0)
        return;
    // A node removed meanwhile leaves nothing to load.
    const Node node = std::exchange(state.heldAlbumClick, Node());
    if (!node.isNull())
        form.TreeView1_NodeClick(node);
}

} // namespace

AlbumHold::AlbumHold(MainForm &form) : m_form(&form)
{
    ++form.library().albumHolds;
}

AlbumHold::~AlbumHold()
{
    if (!m_form)
        return;
    MainForm::LibraryState &state = m_form->library();
    if (--state.albumHolds > 0 || state.heldAlbumClick.isNull())
        return;
    // From the event loop: whoever called the command may still use the rows it left.
    MainForm *form = m_form;
    QMetaObject::invokeMethod(form, [form] { loadHeldAlbum(*form); }, Qt::QueuedConnection);
}

bool holdAlbumClick(MainForm &form, const Node &node)
{
    MainForm::LibraryState &state = form.library();
    if (state.albumHolds <= 0)
        return false;
    state.heldAlbumClick = node;
    return true;
}

bool albumClickWaiting(MainForm &form)
{
    return !form.library().heldAlbumClick.isNull();
}
