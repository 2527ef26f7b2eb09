#pragma once

// FormFindList: the modal search window "查找". The opener leaves one frame visible:
//   Frame1 searches one column of the current album's list, Frame2 the file names of all
//   albums in the database. Hits are added to MainForm::ListView2 (kept until it is cleared),
//   the window closes and the result tab comes to the front.
//   FormFindList f(mainForm);  f.Frame2->setVisible(false);  f.Frame1->setTitle(...);  f.exec();
#include <QDialog>

class MainForm;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class FormFindList : public QDialog {
    Q_OBJECT
public:
    explicit FormFindList(MainForm &main, QWidget *parent = nullptr);

    void Form_Load();
    void Command1_Click(); // search the current album
    void Command3_Click(); // search all albums
    // Copies row (1-based) of the play list into the result list; a key already there is skipped.
    void CopyItemToResults(int index);

    QGroupBox *Frame1 = nullptr;
    QComboBox *Combo1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QLineEdit *Text2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;

private:
    void finish();

    MainForm &m_main;
};
