#include "tests/support/real_box.h"

#include "platform/runtime/box_window.h"
#include "tests/support/x_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QMargins>
#include <QProcess>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace RealBox {

namespace {

QStringList otherWindows(const QWidget *box)
{
    QStringList names;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != box && w->isVisible() && !w->inherits("QMenu"))
            names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return names;
}

// Where the X server has the window, from the root's corner.
QRect serverGeometry(WId id)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(id)});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QHash<QString, int> v;
    for (const QString &line : QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            v.insert(line.left(eq), line.mid(eq + 1).toInt());
    }
    if (!v.contains(QStringLiteral("WIDTH")) || !v.contains(QStringLiteral("HEIGHT")))
        return {};
    return QRect(v.value(QStringLiteral("X")), v.value(QStringLiteral("Y")), v.value(QStringLiteral("WIDTH")),
                 v.value(QStringLiteral("HEIGHT")));
}

} // namespace

bool clickThroughX(QPoint global)
{
    return XInput::available() && XInput::click(global);
}

Seen answer(const std::function<void()> &start, const Steps &steps)
{
    Seen seen;
    QPointer<QDialog> box;
    enum class Stage { WaitForBox, WaitToAnswer, WaitForClose, Done } stage = Stage::WaitForBox;
    QElapsedTimer clock;
    QRect lastFrame, lastButton;
    QEventLoop loop;
    auto finish = [&] {
        stage = Stage::Done;
        loop.quit();
    };
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        switch (stage) {
        case Stage::WaitForBox:
            box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (auto *message = qobject_cast<QMessageBox *>(box.data()))
                seen.text = BoxWindow::unbroken(message->text());
            seen.shownWith = otherWindows(box);
            if (steps.whileOpen)
                steps.whileOpen();
            clock.start();
            stage = Stage::WaitToAnswer;
            return;
        case Stage::WaitToAnswer: {
            if (!box)
                return finish(); // taken away without an answer
            const bool may = !steps.mayAnswer || steps.mayAnswer();
            QAbstractButton *ok = nullptr;
            if (auto *message = qobject_cast<QMessageBox *>(box.data()))
                ok = message->button(QMessageBox::Ok) ? message->button(QMessageBox::Ok) : message->buttons().value(0);
            for (QPushButton *b : box->findChildren<QPushButton *>())
                if (!ok && b->isDefault())
                    ok = b;
            if (!ok)
                return;
            // A window manager puts its frame round the box before it is where the user sees it,
            // and a busy one may still move or size it, the frame's news coming apart from the
            // window's: answer once two looks agree and the button lies in the frame.
            const QRect frame = box->frameGeometry();
            const QRect button(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            const bool steady = frame == lastFrame && button == lastButton && frame.contains(button);
            lastFrame = frame;
            lastButton = button;
            const bool placed = QGuiApplication::platformName() != QLatin1String("xcb")
                                || ((box->frameGeometry() != box->geometry() || clock.elapsed() > 5000) && steady);
            if ((!may || !placed) && clock.elapsed() < 15000)
                return;
            if (steps.inspect)
                steps.inspect(*box);
            seen.frame = box->frameGeometry();
            // Qt's own idea of the box can stay behind the window manager's; the X server's word
            // on where the box is then stands, with Qt's frame round it.
            if (!seen.frame.contains(button)) {
                const QMargins margins(box->geometry().left() - seen.frame.left(), box->geometry().top() - seen.frame.top(),
                                       seen.frame.right() - box->geometry().right(),
                                       seen.frame.bottom() - box->geometry().bottom());
                const QRect client = serverGeometry(box->winId());
                if (client.isValid())
                    seen.frame = client.marginsAdded(margins);
            }
            seen.button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            seen.screen = box->screen()->availableGeometry();
            if (!clickThroughX(seen.button.center()))
                ok->click();
            clock.start();
            stage = Stage::WaitForClose;
            return;
        }
        case Stage::WaitForClose:
            if (box && box->isVisible() && clock.elapsed() < 15000)
                return;
            seen.answered = !box || !box->isVisible();
            // The click missed (a button off the screen): the test goes on, and says so.
            if (box && box->isVisible())
                box->reject();
            return finish();
        case Stage::Done:
            return;
        }
    });
    step.start(50);
    QTimer ceiling;
    ceiling.setSingleShot(true);
    QObject::connect(&ceiling, &QTimer::timeout, &loop, [&] {
        if (box && box->isVisible())
            box->reject();
        finish();
    });
    ceiling.start(90000);
    start();
    if (stage != Stage::Done)
        loop.exec();
    return seen;
}

} // namespace RealBox
