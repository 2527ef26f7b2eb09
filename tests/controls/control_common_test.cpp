/*
 * Checks the helpers that the controls share: conversion of OLE colours to Qt colours, translation
 * of Qt keys, buttons and modifiers to VB codes, and the drawing of two-ring edges. Expected
 * system colours are read from the application palette or from systemColor(), so the checks do not
 * depend on one theme.
 */
#include "controls/common/draw_edge.h"
#include "controls/common/ole_color.h"
#include "platform/controls/vb_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

TEST(ControlCommon, OleColoursAndSystemColours)
{
    EXPECT_EQ(oleColorToQColor(rgbColor(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(oleColorToQColor(0x00C0C0C0u), QColor(192, 192, 192));
    EXPECT_EQ(oleColorToQColor(0x000000FFu), QColor(255, 0, 0));  // 0x00BBGGRR
    const QPalette pal = QApplication::palette();
    EXPECT_EQ(oleColorToQColor(SysColor::ButtonFace), pal.color(QPalette::Button));
    EXPECT_EQ(oleColorToQColor(SysColor::ButtonText), pal.color(QPalette::ButtonText));
    EXPECT_EQ(oleColorToQColor(SysColor::Window), pal.color(QPalette::Base));
    EXPECT_TRUE(isSystemColor(SysColor::WindowFrame));
    EXPECT_FALSE(isSystemColor(rgbColor(255, 255, 255)));
}

TEST(ControlCommon, KeyCodesButtonsAndShift)
{
    // Return and the keypad's Enter share code 13, and a key without a VB code, here Key_Launch0,
    // gives 0.
    const struct { int qt; int vb; } keys[] = {
        {Qt::Key_A, 65}, {Qt::Key_Z, 90}, {Qt::Key_5, 53}, {Qt::Key_F1, 112}, {Qt::Key_F5, 116},
        {Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_Space, 32}, {Qt::Key_Left, 37},
        {Qt::Key_Up, 38}, {Qt::Key_Right, 39}, {Qt::Key_Down, 40}, {Qt::Key_Escape, 27}, {Qt::Key_Launch0, 0},
    };
    for (const auto &k : keys)
        EXPECT_EQ(VbInput::keyCode(k.qt), k.vb) << k.qt;
    EXPECT_EQ(VbInput::button(Qt::LeftButton), 1);
    EXPECT_EQ(VbInput::button(Qt::RightButton), 2);
    EXPECT_EQ(VbInput::button(Qt::MiddleButton), 4);
    // The results are bit masks: left 1 and right 2 make 3, and below Shift 1 and Alt 4 make 5.
    EXPECT_EQ(VbInput::buttons(Qt::LeftButton | Qt::RightButton), 3);
    EXPECT_EQ(VbInput::shift(Qt::ShiftModifier | Qt::AltModifier), 5);
    EXPECT_EQ(VbInput::shift(Qt::ControlModifier), 2);
}

TEST(ControlCommon, EdgesDrawOuterThenInnerRings)
{
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    drawEdge(p, 0, 0, 10, 10, Bdr::EdgeSunken);
    // Painting must be finished before the image is read.
    p.end();
    // Column 5 is clear of the corners, where two sides of a ring meet.
    EXPECT_EQ(img.pixel(5, 0), systemColor(16).rgb());  // outer top: shadow
    EXPECT_EQ(img.pixel(5, 9), systemColor(20).rgb());  // outer bottom: highlight
    EXPECT_EQ(img.pixel(5, 1), systemColor(21).rgb());  // inner top: dark shadow
    EXPECT_EQ(img.pixel(5, 8), systemColor(22).rgb());  // inner bottom: light
    // The middle keeps the black fill: the edge draws its rings and no interior.
    EXPECT_EQ(img.pixel(5, 5), QColor(Qt::black).rgb());
}
