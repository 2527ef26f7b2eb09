#pragma once

// Qt's own texts (standard buttons, file dialogs) in Chinese, as every caption of the
// program is, whatever the system's locale.
//
//   installQtChineseTranslation();   once the QApplication exists; later calls do nothing

// True when Qt's Chinese translation is installed (now or by an earlier call).
bool installQtChineseTranslation();
