#pragma once
// GLYPHEX's main menu and the screens the menu draws.
#include "core/glyphex.h"

void main_menu(Glyphex& g);
void draw_main_menu(Glyphex& g);
void draw_title_line(Glyphex& g);
void print_field(Glyphex& g, const char* text, int width);
void show_select_prompt(Glyphex& g);
void show_help(Glyphex& g);
void hit_return(Glyphex& g);
