#pragma once

// Module1: the program's shared path, file, folder, placement and list-view services and its
// program-wide variables. Each group is documented in its own header.

#include "core/module1_files.h"
#include "core/module1_folders.h"
#include "core/module1_globals.h"
#include "core/module1_list_view.h"
#include "core/module1_paths.h"
#include "core/module1_placement.h"
