#pragma once
// Settings and the configuration file: the default load at start-up and the configuration
// menu.
#include "core/glyphex.h"

void load_default_config(Glyphex& g);
void config_menu(Glyphex& g);
