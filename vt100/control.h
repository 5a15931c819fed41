#pragma once
// The VT100 and VT52 control functions that the escape parser selects. They take no arguments
// besides the record: a function chosen by a CSI sequence reads its numbers from vt.params.
// The parser's escape table decides which functions act in ANSI mode only (IND, NEL, RI, HTS)
// and which in VT52 mode only (the vt52_ movements).
#include "core/glyphex.h"

// Cursor movement, each step stopped at the edge (origin_top/origin_bottom, columns 0 and 79).
void vt_cuu(Glyphex& g);
void vt_cud(Glyphex& g);
void vt_cuf(Glyphex& g);
void vt_cub(Glyphex& g);
// Cursor position: params[0] row, params[1] column, both 1-based (0 counts as 1).
void vt_cup(Glyphex& g);
// Erase in display and in line, bounded by the scroll region.
void vt_ed(Glyphex& g);
void vt_el(Glyphex& g);
// Index, next line, reverse index (ANSI mode).
void vt_ind(Glyphex& g);
void vt_nel(Glyphex& g);
void vt_ri(Glyphex& g);
// Tab stops: set at the cursor column (ANSI mode); clear one (0) or all (3).
void vt_hts(Glyphex& g);
void vt_tbc(Glyphex& g);
// Set and reset the modes named in params (cursor keys, VT52, screen, origin, wrap, new line).
void vt_sm(Glyphex& g);
void vt_rm(Glyphex& g);
// Select the text attribute from the values in params.
void vt_sgr(Glyphex& g);
// Set the scroll region to rows params[0]..params[1] (1-based).
void vt_decstbm(Glyphex& g);
// Save and restore the cursor and the attribute.
void vt_decsc(Glyphex& g);
void vt_decrc(Glyphex& g);
// ESC <: leave VT52 mode.
void vt_enter_ansi(Glyphex& g);
// The replies, sent through the port (back into vt_input without a host).
void vt_dsr(Glyphex& g);
void vt_da(Glyphex& g);
void vt_identify(Glyphex& g);
// ESC # 8: fill the screen with E.
void vt_decaln(Glyphex& g);
// VT52 movements (VT52 mode); none of them scrolls.
void vt52_up(Glyphex& g);
void vt52_down(Glyphex& g);
void vt52_right(Glyphex& g);
void vt52_left(Glyphex& g);
void vt52_home(Glyphex& g);
void vt52_reverse_line_feed(Glyphex& g);
