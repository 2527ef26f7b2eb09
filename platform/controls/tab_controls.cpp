/*
 * Turns Qt's currentChanged into click signals for a paged tab widget and a keyed tab row. SSTab
 * remembers the current index so that click can name the tab just left; TabStrip keeps each key in
 * the tab's data and shifts its 1-based indexes to Qt's 0-based ones.
 */
#include "platform/controls/tab_controls.h"

SSTab::SSTab(QWidget *parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        const int previous = m_previous;
        // Stored before click is raised, so a handler that switches tabs again starts from the
        // right one.
        m_previous = index;
        if (previous >= 0 && previous != index)
            emit click(previous);
    });
}

QWidget *SSTab::AddTab(const QString &caption)
{
    auto *page = new QWidget;
    addTab(page, caption);
    if (m_previous < 0)
        m_previous = currentIndex();
    return page;
}

void SSTab::setTab(int index)
{
    if (index >= 0 && index < count())
        setCurrentIndex(index);
}

int SSTab::TabHeight() const
{
    // The thickness of the tab row, also when the tabs stand along a side.
    const QSize hint = tabBar()->sizeHint();
    return tabPosition() == QTabWidget::West || tabPosition() == QTabWidget::East ? hint.width() : hint.height();
}

TabStrip::TabStrip(QWidget *parent) : QTabBar(parent)
{
    connect(this, &QTabBar::currentChanged, this, [this] { emit click(); });
}

int TabStrip::AddTab(const QString &key, const QString &caption)
{
    // Empty keys are not compared, so many tabs may go without one.
    if (!key.isEmpty()) {
        for (int i = 0; i < count(); ++i) {
            if (tabData(i).toString() == key)
                return 0;
        }
    }
    const QSignalBlocker quiet(this); // the first tab becoming current is no click
    const int i = addTab(caption);
    setTabData(i, key);
    return i + 1;
}

QString TabStrip::Key(int index) const
{
    return index >= 1 && index <= count() ? tabData(index - 1).toString() : QString();
}

void TabStrip::setSelectedIndex(int index)
{
    if (index >= 1 && index <= count())
        setCurrentIndex(index - 1);
}
