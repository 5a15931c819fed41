#pragma once
// Terminal reset and the one-time start-up initialisation of the VT100 state.
#include "core/glyphex.h"

void vt_reset(Glyphex& g);
void vt_startup(Glyphex& g);
