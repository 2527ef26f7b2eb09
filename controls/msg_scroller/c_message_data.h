#pragma once

// cMessageData: one message of the scrolling message line.
//   Text      the message text
//   ItemData  any value the host attaches
//   Width     width of Text in pixels, set when the line is measured
//   Left      where the message starts within the whole line
//   Right     Left + Width + the separator width (the last message: the line's total width)
//   Colour    -1 draws in the line's ForeColor; other negative values are system colours,
//             the rest 0x00BBGGRR

#include <QString>
#include <QVariant>

#include <cstdint>

class cMessageData {
public:
    QString Text;
    QVariant ItemData;
    std::int32_t Width = 0;
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    std::int32_t Colour = -1;
};
