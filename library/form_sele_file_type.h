#pragma once

// FormSeleFileType: the modal window that selects the play-list rows of ticked types.
//   FormSeleFileType form(mainForm);
//   form.List1->addItem("mp3");  form.prepareItems();   // the opener fills the sorted list
//   form.exec();
#include <QDialog>

class MainForm;
class QLabel;
class QListWidget;
class QPushButton;

class FormSeleFileType : public QDialog {
    Q_OBJECT
public:
    explicit FormSeleFileType(MainForm &main, QWidget *parent = nullptr);

    // Gives every item of List1 its check box (unticked).
    void prepareItems();
    void Command1_Click();
    void Command2_Click();

    QLabel *Label1 = nullptr;
    QListWidget *List1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

private:
    MainForm &m_main;
};
