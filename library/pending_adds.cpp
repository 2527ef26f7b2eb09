#include "library/pending_adds.h"

#include "library/main_form_library_state.h"
#include "library/module_database.h"
#include "platform/controls/status_bar.h"

#include <QTimer>
#include <QtGlobal>

namespace {

// While the check runs or the album in the list is still loading, the queue looks again this often.
constexpr int kLoadPollMs = 20;

} // namespace

bool PendingAdds::queueIfWaiting(MainForm &form, const QString &what, Add add)
{
    if (!m_running && m_items.isEmpty() && !ModuleDataBase::CheckPending())
        return false;
    m_items.append({what, std::move(add)});
    showWaiting(form);
    // An add running now takes it in its own loop.
    if (!m_running)
        schedule(form, 0);
    return true;
}

void PendingAdds::checkAnswered(MainForm &form)
{
    if (!m_items.isEmpty())
        schedule(form, 0);
}

void PendingAdds::schedule(MainForm &form, int delayMs)
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(delayMs, this, [this, &form] {
        m_scheduled = false;
        runWhenReady(form);
    });
}

void PendingAdds::runWhenReady(MainForm &form)
{
    if (m_items.isEmpty() || m_running)
        return;
    // The answer comes through the event loop (checkAnswered); looked at again meanwhile, so
    // that an answer given elsewhere is not missed. An add asks the whole album whether it
    // holds the path: a load in flight finishes first, without holding up the window.
    if (ModuleDataBase::CheckPending() || playListLoader(form).isLoading()) {
        schedule(form, kLoadPollMs);
        return;
    }
    runAll();
}

void PendingAdds::runAll()
{
    if (m_running)
        return;
    m_running = true;
    // An add may let events through, and more may come meanwhile: they run in this loop, in
    // order.
    while (!m_items.isEmpty()) {
        const Item item = m_items.takeFirst();
        item.add();
    }
    m_running = false;
}

void PendingAdds::dropAll()
{
    for (const Item &item : std::as_const(m_items))
        qWarning("quorbel: the player ended before it could add: %s", qUtf8Printable(item.what));
    m_items.clear();
}

void PendingAdds::showWaiting(MainForm &form) const
{
    const QString text = m_items.size() == 1
                             ? QStringLiteral("正在检查数据库文件，检查完后加入：") + m_items.first().what
                             : QStringLiteral("正在检查数据库文件，检查完后加入 %1 项，最后一项：%2")
                                   .arg(m_items.size())
                                   .arg(m_items.last().what);
    form.StatusBar1->Panels().Item(2)->setText(text);
}
