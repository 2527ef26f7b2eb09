#pragma once

// StatusBar with 1-based Panels, and ProgressBar with Min/Max/Value.
//   bar->Panels().Add("当前专辑:", 200);  bar->Panels().Item(3)->setText("文件数：12");
//   Panels().Count(), Item(i) (nullptr outside 1..Count), Remove(i), Clear()
//   StatusPanel: Text/setText, Width/setWidth (pixels), Left() (pixels in the bar), Index(),
//                AutoSize (sbrNoAutoSize, sbrSpring = takes the room left, sbrContents);
//                a text the panel cannot show whole is shown whole in its tooltip;
//                setTextAndDetail(text, detail): the detail is the tooltip while the text stays
//   ProgressBar: Min/setMin, Max/setMax (default 0..100), Value/setValue (clamped into Min..Max)
#include <QFrame>
#include <QLabel>
#include <QProgressBar>

#include <vector>

class QHBoxLayout;
class StatusBar;

class StatusPanel : public QLabel {
    Q_OBJECT
public:
    enum AutoSizeMode { sbrNoAutoSize = 0, sbrSpring = 1, sbrContents = 2 };

    StatusPanel(StatusBar *bar, const QString &text, int width);
    QString Text() const { return text(); }
    int Width() const { return m_width; }
    void setWidth(int width);
    int Left() const { return x(); }
    int Index() const;
    AutoSizeMode AutoSize() const { return m_autoSize; }
    void setAutoSize(AutoSizeMode mode);
    // A short text with more behind it; any later text of the panel drops the detail.
    void setTextAndDetail(const QString &text, const QString &detail);

protected:
    // A text wider than the panel is shown whole in a tooltip.
    bool event(QEvent *e) override;

private:
    friend class PanelCollection;
    void applySize();
    StatusBar *m_bar;
    int m_width;
    AutoSizeMode m_autoSize = sbrNoAutoSize;
    QString m_detail;
    QString m_detailOf;
};

class PanelCollection {
public:
    explicit PanelCollection(StatusBar *bar) : m_bar(bar) {}
    int Count() const;
    StatusPanel *Add(const QString &text = QString(), int width = 96);
    StatusPanel *Item(int index) const;
    StatusPanel *operator()(int index) const { return Item(index); }
    bool Remove(int index);
    void Clear();

private:
    StatusBar *m_bar;
};

class StatusBar : public QFrame {
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);
    PanelCollection Panels() { return PanelCollection(this); }

private:
    friend class PanelCollection;
    friend class StatusPanel;
    QHBoxLayout *m_layout;
    std::vector<StatusPanel *> m_panels;
};

class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);
    int Min() const { return minimum(); }
    void setMin(int value);
    int Max() const { return maximum(); }
    void setMax(int value);
    int Value() const { return value(); }
    void setValue(int value);
};
