#include "platform/runtime/box_window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <QWindow>

namespace BoxWindow {

namespace {

constexpr QChar kBreak(0x200B);

} // namespace

QWidget *activeWindow()
{
    QWidget *w = QApplication::activeWindow();
    return w && w->isVisible() ? w : nullptr;
}

void standOver(QWidget &dialog, QWidget *over)
{
    if (!over || !over->window()->isVisible())
        return;
    QWidget *top = over->window();
    // The native windows exist from here on; the transient link keeps the box above the
    // window and lets the dialog centre itself on it, without any ownership.
    dialog.winId();
    top->winId();
    if (QWindow *window = dialog.windowHandle())
        window->setTransientParent(top->windowHandle());
}

QRect availableGeometry(const QWidget *near)
{
    QScreen *screen = near ? near->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

int longRunWidth(const QWidget *near)
{
    // A third of the screen: short names stay whole, a path longer than that breaks anywhere.
    return qBound(120, availableGeometry(near).width() / 3, 400);
}

QString breakable(const QString &text, const QFontMetrics &metrics, int width)
{
    QString out;
    out.reserve(text.size());
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = lines.toNextBoundary();
        if (end < 0 || end <= start)
            end = text.size();
        const QString run = text.mid(start, end - start);
        if (metrics.horizontalAdvance(run.trimmed()) <= width) {
            out += run;
        } else {
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, run);
            qsizetype from = 0;
            for (qsizetype to = characters.toNextBoundary(); to > 0; to = characters.toNextBoundary()) {
                const QString piece = run.mid(from, to - from);
                out += piece;
                if (to < run.size() && !piece.at(0).isSpace())
                    out += kBreak;
                from = to;
            }
        }
        start = end;
    }
    return out;
}

QString unbroken(const QString &text)
{
    QString out = text;
    out.remove(kBreak);
    return out;
}

} // namespace BoxWindow
