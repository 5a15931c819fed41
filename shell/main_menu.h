#pragma once
// GLYPHEX's start-up, main menu and the screens the menu draws.
#include "core/glyphex.h"

// The whole run: start-up sequence, main menu until Alt-F10, shut-down. Returns the exit
// status.
int glyphex_run(Glyphex& g);

void main_menu(Glyphex& g);
void draw_main_menu(Glyphex& g);
void draw_title_line(Glyphex& g);
void print_field(Glyphex& g, const char* text, int width);
void show_select_prompt(Glyphex& g);
void show_help(Glyphex& g);
void hit_return(Glyphex& g);
void install_break_hook(Glyphex& g);
void remove_break_hook(Glyphex& g);
