#pragma once

// Where the Flash engine comes from: the run-time module "quorbel_flash" (loaded at the first
// Flash movie, with the browser behind it) and the Ruffle files its page loads.
//
//   QString error;
//   FlashEngine *e = FlashModule::createEngine(parent, &error);   // null: error says why

#include <QString>

#include <functional>

class FlashEngine;
class QWidget;

namespace FlashModule {

// The folder holding ruffle.js: $QUORBEL_RUFFLE_DIR when set (the folder scripts/setup
// installed into, or Ruffle's package folder itself), else the package under "ruffle" next
// to the program, else the build tree's.
QString ruffleDir();
// The module's file: $QUORBEL_FLASH_MODULE, else next to the program, else the build tree's.
QString modulePath();
FlashEngine *createEngine(QWidget *parent, QString *error);
// Tests put an engine of their own in place of the module; an empty function puts it back.
void setEngineFactory(std::function<FlashEngine *(QWidget *parent)> factory);

} // namespace FlashModule
