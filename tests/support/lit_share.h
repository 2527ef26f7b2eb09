#pragma once

#include <QImage>

// The share of a picture's pixels that are not near black: a grab with a picture in it gives
// most of them, a black one none.
inline double litShare(const QImage &image)
{
    if (image.isNull())
        return 0.0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 lit = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            lit += (qRed(line[x]) + qGreen(line[x]) + qBlue(line[x])) > 60;
    }
    return double(lit) / (double(rgb.width()) * rgb.height());
}
