/*
 * Draws the main menu and runs its commands, one key at a time, until Alt-F10. Commands either
 * change a setting and repaint just its field, or take over the screen (help, DOS, configuration,
 * emulation) and have draw_main_menu build it again when they return. The settings in Glyphex are
 * the shared state: prompts write them here, and the emulation loops and the configuration file
 * use them. The field positions in the command functions repeat those in draw_main_menu, so the
 * two must change together. The title line, field printing and select prompt also serve the
 * configuration menu.
 */
#include "shell/main_menu.h"
#include "display/gfx.h"
#include "display/text_console.h"
#include "pc/dos.h"
#include "shell/ascii_loop.h"
#include "shell/atascii_loop.h"
#include "shell/config.h"
#include "shell/key_reader.h"
#include "shell/menu_io.h"
#include "vt100/reset.h"

namespace {
// Answer buffers: names hold 99 characters, the line buffer 101, the delay answer 9.
constexpr int LINE_BUFFER_SIZE = 102;
constexpr int SHORT_BUFFER_SIZE = 10;
constexpr int PROMPT_ROW = 14;
constexpr uint8_t TITLE_ATTRIBUTE = 0x70;

// The main menu's prompt: row 14 blanked, the shared cursor at its column 0.
void blank_menu_prompt(Glyphex& g) {
    move_cursor(g, PROMPT_ROW, 0);
    clear_to_eol(g);
    move_cursor(g, PROMPT_ROW, 0);
}

// Both labels are seven characters wide, so either one fully covers the other when it is printed
// in the same place.
const char* mode_label(Glyphex& g) {
    return g.settings.atascii_mode == 1 ? "ATASCII" : "ASCII  ";
}

// Clamps before the cast so that the setting is one of the three modes the prompt offers: an
// answer of 7 becomes 2, and -1 becomes 0. The test must stay on the signed value, or a negative
// answer would end up as 2.
void set_translation(Glyphex& g, const char* answer) {
    int16_t value = answer_number(answer);
    if (value > 2) value = 2;
    if (value < 0) value = 0;
    g.settings.translation = TranslationMode(value);
}

void command_mode(Glyphex& g) {
    toggle_flag(g.settings.atascii_mode);
    move_cursor(g, 3, 31);
    print(g, mode_label(g));
}

// The capture and dump commands: a file name shown in its field, then the translation (whose
// prompt differs by a trailing blank between the two).
void ask_name_and_translation(Glyphex& g, const char* name_prompt, char* name, int row, int col,
                              const char* translation_prompt) {
    char line[LINE_BUFFER_SIZE];
    blank_menu_prompt(g);
    print(g, name_prompt);
    // The name is read straight into the settings, so the old one is lost; there is no rule here
    // that an empty answer keeps it, as ask_config_name has.
    read_answer(g, name, NAME_SIZE);
    move_cursor(g, row, col);
    print_field(g, name, 11);
    blank_menu_prompt(g);
    print(g, translation_prompt);
    read_answer(g, line, sizeof line);
    // Capture and dump share this one setting, so the answer given last counts for both.
    set_translation(g, line);
}

void command_capture(Glyphex& g) {
    ask_name_and_translation(g, " Capture filename? ", g.settings.capture_name, 3, 63,
                             " Capture/Dump translation <0=None,1=CR-LF,2=All>");
}

void command_dump(Glyphex& g) {
    // A dump still open is closed before its name changes, because dump_ended reports the end of a
    // dump by settings.dump_name and would name the wrong file.
    if (g.run.dump_on == 1) close_dump(g);
    ask_name_and_translation(g, " File to dump? ", g.settings.dump_name, 4, 20,
                             " Capture/Dump translation <0=None,1=CR-LF,2=All> ");
}

void command_dos(Glyphex& g) {
    char line[LINE_BUFFER_SIZE];
    print(g, "\nDOS Command: ");
    read_answer(g, line, sizeof line);
    clear_screen(g);
    dos_run_command(g.pc, line);
    // Holds the command's output on the screen until a key, since the redraw that follows clears
    // it.
    hit_return(g);
    draw_main_menu(g);
}

void command_help(Glyphex& g) {
    clear_screen(g);
    draw_title_line(g);
    move_cursor(g, 1, 0);
    show_help(g);
    hit_return(g);
    draw_main_menu(g);
}

void command_screen_file(Glyphex& g) {
    blank_menu_prompt(g);
    print(g, " Screen File ? ");
    read_answer(g, g.settings.screen_name, NAME_SIZE);
    move_cursor(g, 5, 62);
    print_field(g, g.settings.screen_name, 11);
    blank_menu_prompt(g);
}

void command_config(Glyphex& g) {
    config_menu(g);
    draw_main_menu(g);
}

void command_delay(Glyphex& g) {
    char answer[SHORT_BUFFER_SIZE];
    blank_menu_prompt(g);
    print(g, "Delay between dump characters in msec: ");
    read_answer(g, answer, sizeof answer);
    g.settings.dump_delay_ms = uint16_t(answer_number(answer));
    move_cursor(g, 6, 0);
    print(g, " V\t Configuration Menu\t\t  ");
    // The whole row is printed again because the text behind the number moves with its width. The
    // four blanks cover the largest drop a 16-bit value can make, from five digits (65535) to one.
    printf_out(g, "X\t Dump Delay <%u msec>    \n", unsigned(g.settings.dump_delay_ms));
}

void command_graphics_cursor(Glyphex& g) {
    toggle_flag(g.settings.graphics_cursor);
    move_cursor(g, 7, 33);
    // "ON " is padded to three characters so that it wipes the last letter of "OFF".
    print(g, g.settings.graphics_cursor == 1 ? "ON " : "OFF");
}

void command_emulation(Glyphex& g) {
    print(g, "\n\nBegin Emulation\n");
    if (g.settings.atascii_mode == 1)
        atascii_emulation_loop(g);
    else
        ascii_emulation_loop(g);
    // The loop has used the screen for its own display, so the menu sets its colours and draws
    // everything again.
    draw_main_menu(g);
}

void command_shell(Glyphex& g) {
    dos_run_shell(g.pc);
    draw_title_line(g);
    move_cursor(g, 23, 0);
    draw_main_menu(g);
}

} // namespace

// Writes exactly width cells, so a shorter name wipes a longer one and the closing bracket stays
// where it is. With width 11, an 8-character name is followed by 3 blanks, and a 20-character name
// shows its first 11. The text must end in a NUL or hold at least width characters.
void print_field(Glyphex& g, const char* text, int width) {
    int n = 0;
    for (; n < width && text[n]; ++n) dos_putc(g.pc, text[n]);
    for (; n < width; ++n) dos_putc(g.pc, ' ');
}

void draw_title_line(Glyphex& g) {
    uint8_t saved = g.console.text_attribute;
    // clear_to_eol takes no attribute of its own, so the title's is put into the console for the
    // blanking. The saved one goes back at the end, so that the title's does not stay set for
    // later output.
    g.console.text_attribute = TITLE_ATTRIBUTE;
    set_bios_cursor(g, 24, 0);
    clear_to_eol(g);
    set_bios_cursor(g, 24, 0);
    write_string(g, TITLE_ATTRIBUTE, "GLYPHEX Menu");
    set_bios_cursor(g, 24, 66);
    write_string(g, TITLE_ATTRIBUTE, mode_label(g));
    g.console.text_attribute = saved;
}

void draw_main_menu(Glyphex& g) {
    gfx_set_colors(g, 1, 5);
    clear_screen(g);
    draw_title_line(g);
    move_cursor(g, 1, 0);
    print(g, "\t\t--  GLYPHEX Version 0.0A --\n \n");
    print(g, " A\t Toggle ASCII/ATASCII <       >   C\t Capture File <");
    print(g, "           >\n");
    print(g, " D\t Dump file <           >\t  F\t DOS Function\n");
    print(g, " H\t Help\t\t\t\t  S\t Screen File <");
    print(g, "           >\n");
    print(g, " V\t Configuration Menu\t\t  X\t Dump Delay <");
    printf_out(g, "%u msec>\n", unsigned(g.settings.dump_delay_ms));
    print(g, " F3\t Toggle Graphics Cursor <   >\t  F10\t Edit Mode\n");
    print(g, " <Alt>F9\tSpawn DOS\n");
    print(g, " <Alt>F10 Exit to DOS\n\n\n");
    // The fields are filled in only now because the lines above print blanks between their
    // brackets. Each column follows from the text: with tab stops every 8 columns, " Toggle
    // ASCII/ATASCII <" fills 8 to 30, so the mode starts at 31. The delay needs no such step, as
    // it is printed within its line.
    move_cursor(g, 3, 31);
    print(g, mode_label(g));
    move_cursor(g, 3, 63);
    print_field(g, g.settings.capture_name, 11);
    move_cursor(g, 4, 20);
    print_field(g, g.settings.dump_name, 11);
    move_cursor(g, 5, 62);
    print_field(g, g.settings.screen_name, 11);
    move_cursor(g, 7, 33);
    print(g, g.settings.graphics_cursor == 1 ? "ON " : "OFF");
    move_cursor(g, PROMPT_ROW, 0);
    print(g, " Select->");
}

// Row 22 is also where the configuration prompts stand, so this wipes the last question and answer
// before the next key is awaited.
void show_select_prompt(Glyphex& g) {
    move_cursor(g, 21, 0);
    clear_to_eol(g);
    move_cursor(g, 22, 0);
    clear_to_eol(g);
    move_cursor(g, 22, 0);
    print(g, " Select-> ");
}

// Starts at the cursor the caller has set. From row 1 the text's 15 line ends leave the cursor on
// row 16, well above the title line on row 24.
void show_help(Glyphex& g) {
    print(g, "\t\t\t------- GLYPHEX On-Line Help -------\n\n");
    print(g, "\tThe following keys are active during emulation. \n\n");
    print(g, "\t F2 toggles INVERSE/NORMAL characters.\n\t F3 toggles cursor ON/OFF.\n"
             "\t F4 save screen to file.\n\t F5 sets and F6 clears tab stops.\n"
             "\t F7 Hold screen (Ctrl-1).\n\t F10 for menu.\n"
             "\t Shift ] is ATASCII clear screen.\n"
             "\t <Alt>F5 begins file Dump. <Alt>F5 again to Abort.\n"
             "\t <Alt>F6 toggles Capture ON/OFF.\n\t SHIFT-PrtSc active.\n\n");
}

void hit_return(Glyphex& g) {
    print(g, "\tHit RETURN to continue ");
    // Any key ends the wait, not just Return, and one already in the keyboard buffer ends it at
    // once.
    wait_key(g);
}

void main_menu(Glyphex& g) {
    draw_main_menu(g);
    for (;;) {
        blank_menu_prompt(g);
        print(g, " Select->");
        KeyCode key;
        while ((key = read_key(g)) == KEY_NONE) {
        }
        // Only the low byte selects the command. The function keys' labels are cut in the same
        // way, so their low bytes must differ from each other and from the letters, or the switch
        // does not compile.
        uint8_t command = uint8_t(key);
        switch (command) {
        case 'A':
        case 'a':
            command_mode(g);
            break;
        case 'C':
        case 'c':
            command_capture(g);
            break;
        case 'D':
        case 'd':
            command_dump(g);
            break;
        case 'F':
        case 'f':
            command_dos(g);
            break;
        case 'H':
        case 'h':
            command_help(g);
            break;
        case 'S':
        case 's':
            command_screen_file(g);
            break;
        case 'V':
        case 'v':
            command_config(g);
            break;
        case 'X':
        case 'x':
            command_delay(g);
            break;
        case uint8_t(KEY_F3):
            command_graphics_cursor(g);
            break;
        case uint8_t(KEY_F5):
            set_tab_stop_at_cursor(g.term, 1);
            break;
        case uint8_t(KEY_F6):
            set_tab_stop_at_cursor(g.term, 0);
            break;
        case uint8_t(KEY_F10):
            command_emulation(g);
            break;
        case uint8_t(KEY_ALT_F9):
            command_shell(g);
            break;
        // This case keeps Alt-F10 from reaching the beep; its break leaves only the switch, and
        // the test below the switch ends the loop.
        case uint8_t(KEY_ALT_F10):
            break;
        default:
            beep(g);
            break;
        }
        if (command == uint8_t(KEY_ALT_F10)) break;
    }
    // A capture can still be on when the menu ends, because leaving an emulation loop hands the
    // data to the file without switching the capture off.
    if (g.run.capture_on == 1) close_capture(g);
}
