#pragma once

#include <QString>

// The version text shown by the program ("major.minor.revision").
QString programVersionText();
