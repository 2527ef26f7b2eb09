#pragma once

// SkinPic: "更改标题栏皮肤", four colour skins for the main window's three title-bar pictures
// (MainForm::imgTitleLeft, imgTitleMain stretched, imgTitleRight). The choice is kept in
// 皮肤/标题; nothing applies it at start, so the main window always starts with skin 0.
//
//   SkinPic::showModal(mainForm);           // the (hidden) menu item "标题栏颜色"
//   SkinPic::attachTitlePictures(mainForm); // the main window's frame: skin 0's pictures
//
// The twelve pictures are drawn by the program (three per skin: left cap 25 x 35 pixels,
// tile 4 x 35, right cap 25 x 35).

#include <QDialog>
#include <QPixmap>

#include <array>

class MainForm;
class QPushButton;
class QRadioButton;

class SkinPic : public QDialog {
    Q_OBJECT
public:
    explicit SkinPic(QWidget *parent = nullptr);
    static void showModal(QWidget *parent = nullptr);

    // Creates the main window's title pictures with skin 0 and keeps them placed on resize.
    static void attachTitlePictures(MainForm *form);
    // The picture of a skin (0..3): part 0 left cap, 1 tile, 2 right cap.
    static QPixmap picture(int skin, int part);

    void 换标题皮肤();
    void Form_Load();
    void Option1_Click(int index);
    void Command1_Click();

    std::array<QRadioButton *, 4> Option1{};
    QPushButton *Command1 = nullptr;
    // Image1..Image12 (index 0 unused), three per skin in order.
    std::array<QPixmap, 13> Image;
};
