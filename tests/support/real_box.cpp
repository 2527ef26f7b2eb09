#include "tests/support/real_box.h"

#include "platform/runtime/box_window.h"
#include "tests/support/x_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <optional>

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

QString xOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromLatin1(p.readAllStandardOutput());
}

// Where the X server has the box with the window manager's frame round it: the window's own
// place (xwininfo) widened by the frame the manager says it drew (_NET_FRAME_EXTENTS).
QRect serverFrame(WId id)
{
    const QString info = xOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
    auto field = [&info](const char *name) {
        const QString key = QString::fromLatin1(name) + QLatin1Char(':');
        const qsizetype at = info.indexOf(key);
        bool ok = false;
        const int value = at < 0 ? 0 : info.mid(at + key.size()).section(QLatin1Char('\n'), 0, 0).trimmed().toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    };
    const auto x = field("Absolute upper-left X"), y = field("Absolute upper-left Y");
    const auto width = field("Width"), height = field("Height");
    if (!x || !y || !width || !height)
        return {};
    const QRect client(*x, *y, *width, *height);
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QString extents = xOutput(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_FRAME_EXTENTS")});
    const QStringList parts = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    if (parts.size() != 4)
        return client;
    return client.adjusted(-parts[0].trimmed().toInt(), -parts[2].trimmed().toInt(), parts[1].trimmed().toInt(),
                           parts[3].trimmed().toInt());
}

// The box with its frame. Qt's frame can come out wrong for a while on a busy machine (seen:
// 1x1 while the box stood whole on the screen); then the X server's word stands.
QRect frameOf(QWidget &box)
{
    const QRect frame = box.frameGeometry();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || frame.contains(box.geometry()))
        return frame;
    const QRect server = serverFrame(box.winId());
    return server.isValid() ? server : frame;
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
            const QRect frame = frameOf(*box);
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
            seen.frame = frameOf(*box);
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
