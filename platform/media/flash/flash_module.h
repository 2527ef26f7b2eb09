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

// The folder holding ruffle.js (itself or as the npm package below it): only
// $QUORBEL_RUFFLE_DIR when set; else, for an installed program, its share/quorbel/ruffle, for
// one run from the build tree that tree's "ruffle"; else "ruffle" next to the program. ""
// when Ruffle is nowhere.
QString findRuffle();
// findRuffle(), or when Ruffle is nowhere the first place looked at, so the page says where
// it is missing.
QString ruffleDir();
// The same for a program in programDir (its bin/ when installed).
QString findRuffleFor(const QString &programDir);
QString ruffleDirFor(const QString &programDir);
// The module's file: $QUORBEL_FLASH_MODULE, else next to the program, else the installed
// lib/quorbel, else the build tree's.
QString modulePath();
FlashEngine *createEngine(QWidget *parent, QString *error);
// Tests put an engine of their own in place of the module; an empty function puts it back.
void setEngineFactory(std::function<FlashEngine *(QWidget *parent)> factory);

} // namespace FlashModule
