#pragma once

// Tab controls.
//   SSTab (tabs with pages, Tab index 0-based):
//     tab->AddTab("播放列表") -> the page widget; Tabs(); Tab()/setTab(i); TabCaption(i)/setTabCaption;
//     page(i); TabHeight() (pixels across the tab row, wherever it stands: setTabPosition);
//     signal click(int previousTab) after a change.
//   TabStrip (a row of tabs with keys, 1-based, the panels are the host's):
//     strip->AddTab("TAGS", "TAGS") -> index (0 when the key is taken); Count(); Key(i); Caption(i);
//     SelectedIndex()/setSelectedIndex(i); SelectedKey(); ClientTop(); signal click() after a change.
#include <QTabBar>
#include <QTabWidget>

class SSTab : public QTabWidget {
    Q_OBJECT
public:
    explicit SSTab(QWidget *parent = nullptr);
    QWidget *AddTab(const QString &caption);
    int Tabs() const { return count(); }
    int Tab() const { return currentIndex(); }
    void setTab(int index);
    QString TabCaption(int index) const { return tabText(index); }
    void setTabCaption(int index, const QString &caption) { setTabText(index, caption); }
    QWidget *page(int index) const { return widget(index); }
    int TabHeight() const;

signals:
    void click(int previousTab);

private:
    int m_previous = -1;
};

class TabStrip : public QTabBar {
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);
    int AddTab(const QString &key, const QString &caption);
    int Count() const { return count(); }
    QString Key(int index) const;
    QString Caption(int index) const { return tabText(index - 1); }
    void setCaption(int index, const QString &caption) { setTabText(index - 1, caption); }
    int SelectedIndex() const { return currentIndex() + 1; }
    void setSelectedIndex(int index);
    QString SelectedKey() const { return Key(SelectedIndex()); }
    int ClientTop() const { return sizeHint().height(); }

signals:
    void click();
};
