#include "shell/program_icon.h"

#include "shell/first_show.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace ProgramIcon {

namespace {

// Read with Qt's own PNG reader and nothing else: a reader left to detect the format has every
// image plug-in loaded to ask it first.
QIcon decoded(const QList<int> &sizes)
{
    QIcon out;
    for (int s : sizes) {
        QImageReader reader(QStringLiteral(":/icons/quorbel-%1.png").arg(s), "png");
        reader.setAutoDetectImageFormat(false);
        QImage image;
        if (reader.read(&image))
            out.addPixmap(QPixmap::fromImage(std::move(image)));
    }
    return out;
}

} // namespace

QList<int> sizes()
{
    return {16, 22, 24, 32, 48, 64, 128, 256};
}

QIcon icon()
{
    static const QIcon cached = decoded(sizes());
    return cached;
}

QIcon forStart()
{
    if (!FirstShow::deferring())
        return icon();
    static const QIcon small = decoded({16, 24, 32, 48});
    return small;
}

void completeAfterFirstPaint(QWidget *window)
{
    QPointer<QWidget> guard(window);
    FirstShow::afterFirstPaint(window, [guard] {
        QApplication::setWindowIcon(icon());
        if (guard)
            guard->setWindowIcon(icon());
    });
}

} // namespace ProgramIcon
