/*
 * Lays out a row of sunken text panels in a horizontal layout, and adds a progress bar that clamps
 * its value. PanelCollection is a light handle that adds and removes panels in the bar's own
 * vector and layout together. Both hold the panels in the same order, with one stretch item behind
 * them in the layout, so a panel's place in the vector is also its layout index, which applySize()
 * relies on.
 */
#include "platform/controls/status_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>

StatusPanel::StatusPanel(StatusBar *bar, const QString &text, int width)
    : QLabel(text, bar), m_bar(bar), m_width(std::max(0, width))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setTextFormat(Qt::PlainText);
    setIndent(2);
    // The panel is not in the bar's vector yet, so this sets its widths but no stretch; Add()
    // calls applySize() again for that.
    applySize();
}

void StatusPanel::setWidth(int width)
{
    m_width = std::max(0, width);
    applySize();
}

void StatusPanel::setTextAndDetail(const QString &text, const QString &detail)
{
    setText(text);
    m_detail = detail;
    m_detailOf = text;
}

bool StatusPanel::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // The detail belongs to the text it came with, not to whatever the panel shows since.
        if (!m_detail.isEmpty() && text() == m_detailOf) {
            QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), m_detail, this);
            return true;
        }
        // Width left for text: contents 100 wide, indent 2 and margin 0 leave 98, so a text 99
        // wide gets a tooltip and one 98 wide does not.
        const int room = contentsRect().width() - std::max(0, indent()) - 2 * margin();
        if (!text().isEmpty() && fontMetrics().horizontalAdvance(text()) > room) {
            QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), text(), this);
            return true;
        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QLabel::event(e);
}

// Gives 0 while the panel is not in the bar's vector, which applySize() sees as -1 and takes as no
// layout slot.
int StatusPanel::Index() const
{
    const auto &panels = m_bar->m_panels;
    const auto it = std::find(panels.begin(), panels.end(), this);
    return it == panels.end() ? 0 : int(it - panels.begin()) + 1;
}

void StatusPanel::setAutoSize(AutoSizeMode mode)
{
    m_autoSize = mode;
    applySize();
}

void StatusPanel::applySize()
{
    const int i = Index() - 1;
    // A spring expands, or the bar's trailing stretch would share the room with it.
    setSizePolicy(m_autoSize == sbrSpring ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                  sizePolicy().verticalPolicy());
    switch (m_autoSize) {
    case sbrSpring:
        setMinimumWidth(m_width);
        setMaximumWidth(QWIDGETSIZE_MAX);
        if (i >= 0)
            m_bar->m_layout->setStretch(i, 1);
        break;
    // The width is a minimum here; a longer text can widen the panel through its size hint.
    case sbrContents:
        setMinimumWidth(m_width);
        setMaximumWidth(QWIDGETSIZE_MAX);
        if (i >= 0)
            m_bar->m_layout->setStretch(i, 0);
        break;
    case sbrNoAutoSize:
        setFixedWidth(m_width);
        if (i >= 0)
            m_bar->m_layout->setStretch(i, 0);
        break;
    }
}

int PanelCollection::Count() const
{
    return int(m_bar->m_panels.size());
}

StatusPanel *PanelCollection::Add(const QString &text, int width)
{
    auto *panel = new StatusPanel(m_bar, text, width);
    // The stretch item stays last so that fixed panels pack to the left.
    m_bar->m_layout->insertWidget(Count(), panel);
    m_bar->m_panels.push_back(panel);
    panel->applySize();
    return panel;
}

StatusPanel *PanelCollection::Item(int index) const
{
    if (index < 1 || index > Count())
        return nullptr;
    return m_bar->m_panels[size_t(index - 1)];
}

bool PanelCollection::Remove(int index)
{
    StatusPanel *panel = Item(index);
    if (!panel)
        return false;
    // Vector and layout must lose the panel together, or the stretch factors of the panels behind
    // it would land on the wrong slots.
    m_bar->m_panels.erase(m_bar->m_panels.begin() + (index - 1));
    m_bar->m_layout->removeWidget(panel);
    delete panel;
    return true;
}

void PanelCollection::Clear()
{
    while (Count() > 0)
        Remove(Count());
}

StatusBar::StatusBar(QWidget *parent) : QFrame(parent), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(2);
    m_layout->addStretch(0);
    setFixedHeight(fontMetrics().height() + 8);
}

ProgressBar::ProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    QProgressBar::setValue(0);
    setTextVisible(false);
}

void ProgressBar::setMin(int value)
{
    setMinimum(value);
}

void ProgressBar::setMax(int value)
{
    setMaximum(value);
}

void ProgressBar::setValue(int value)
{
    // QProgressBar ignores values outside its range, so they are clamped first: 130 in 0..100
    // shows 100. The inner max keeps the upper bound from falling below the lower, which
    // std::clamp requires.
    QProgressBar::setValue(std::clamp(value, minimum(), std::max(minimum(), maximum())));
}
