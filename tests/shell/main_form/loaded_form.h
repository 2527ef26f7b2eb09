#pragma once
// The main window as a start leaves it: shown, its load sequence run.
#include "shell/main_form.h"

#include <memory>

namespace MainFormTest {

struct Loaded {
    std::unique_ptr<MainForm> form = std::make_unique<MainForm>();
    Loaded()
    {
        form->show();
        form->Form_Load();
    }
};

} // namespace MainFormTest
