// The list search commands: they open FormFindList on one of its two searches.
#include "library/main_form_library_state.h"

#include "core/module1.h"
#include "library/form_find_list.h"

#include <QGroupBox>

void MainForm::menu在当前专辑中查找_Click()
{
    FormFindList form(*this);
    form.Frame1->setVisible(true);
    form.Frame2->setVisible(false);
    form.Frame1->setTitle(QStringLiteral("在专辑:") + Module1::CurrentAlbum + QStringLiteral(" 中查找"));
    form.exec();
}

void MainForm::menu在所有专辑中查找_Click()
{
    FormFindList form(*this);
    form.Frame1->setVisible(false);
    form.Frame2->setVisible(true);
    form.exec();
}
