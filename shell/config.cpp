// The configuration file and the configuration menu.
#include "shell/config.h"
#include "display/gfx.h"
#include "display/text_console.h"
#include "pc/dos.h"
#include "shell/key_reader.h"
#include "shell/main_menu.h"
#include "shell/menu_io.h"
#include <cerrno>
#include <cstring>
#include <string>

namespace {
// Where each member stands in the file; every field is followed by a separator byte (0).
constexpr std::size_t OFFSET_CPU_MHZ = 0;
constexpr std::size_t OFFSET_CAPTURE_NAME = 2;
// Each offset is the one before it plus the field and its separator: 2 + 100 + 1 = 103, then 103 +
// 100 + 1 = 204.
constexpr std::size_t OFFSET_DUMP_NAME = 103;
constexpr std::size_t OFFSET_DUMP_DELAY = 204;
constexpr std::size_t OFFSET_GRAPHICS_CURSOR = 206;
constexpr std::size_t OFFSET_ATASCII_MODE = 208;
// Ties the last field to the record size, 208 + 2 = 210: moving that field without changing the
// size stops the build.
static_assert(OFFSET_ATASCII_MODE + 2 == CONFIG_FILE_SIZE);

constexpr int SPEED_ANSWER_SIZE = 10; // at most 9 characters
// The cell of the first digit in the line that draw_config_menu prints. With tab stops every 8
// columns, "CPU speed <" fills columns 48 to 58, so a change to that line's text must move this
// column too.
constexpr int SPEED_ROW = 5, SPEED_COL = 59;
constexpr int PROMPT_ROW = 22;
constexpr int FIELD_WIDTH = 11;

// The configuration menu's prompt: row 22 blanked, the BIOS cursor at its column 1.
void blank_config_prompt(Glyphex& g) {
    set_bios_cursor(g, PROMPT_ROW, 0);
    clear_to_eol(g);
    set_bios_cursor(g, PROMPT_ROW, 1);
}

void show_speed(Glyphex& g) {
    set_bios_cursor(g, SPEED_ROW, SPEED_COL);
    // The closing bracket moves with the number, so it is printed again and the blanks wipe what
    // stood behind it. For 8 the new bracket lands in column 64 and the first blank removes the
    // menu line's own one in column 65.
    printf_out(g, "%u MHz>   ", unsigned(g.settings.cpu_mhz));
}
} // namespace

// Clearing the whole record first is what sets the separator bytes, since only the fields are
// filled in afterwards. Numbers keep their low byte: a speed of 300 is stored as 44 and loads as
// 44.
void config_image(const Settings& s, uint8_t (&image)[CONFIG_FILE_SIZE]) {
    std::memset(image, 0, sizeof image);
    image[OFFSET_CPU_MHZ] = uint8_t(s.cpu_mhz);
    std::memcpy(image + OFFSET_CAPTURE_NAME, s.capture_name, NAME_SIZE);
    std::memcpy(image + OFFSET_DUMP_NAME, s.dump_name, NAME_SIZE);
    image[OFFSET_DUMP_DELAY] = uint8_t(s.dump_delay_ms);
    image[OFFSET_GRAPHICS_CURSOR] = uint8_t(s.graphics_cursor);
    image[OFFSET_ATASCII_MODE] = uint8_t(s.atascii_mode);
}

// Works for each length from 0 up, and bytes past the length are never looked at. With 150 bytes
// the speed and the capture name (2 + 100 = 102) are taken, while the dump name (103 + 100 = 203)
// and the fields after it keep their values.
void apply_config_image(Settings& s, const uint8_t* image, std::size_t length) {
    // A member is taken only when the file holds all of its bytes.
    auto held = [length](std::size_t offset, std::size_t size) { return offset + size <= length; };
    auto name = [&](char* buffer, std::size_t offset) {
        if (!held(offset, NAME_SIZE)) return;
        std::memcpy(buffer, image + offset, NAME_SIZE);
        buffer[NAME_SIZE - 1] = 0; // a file whose field has no NUL cannot leave one unended
    };
    if (held(OFFSET_CPU_MHZ, 1)) s.cpu_mhz = image[OFFSET_CPU_MHZ];
    name(s.capture_name, OFFSET_CAPTURE_NAME);
    name(s.dump_name, OFFSET_DUMP_NAME);
    if (held(OFFSET_DUMP_DELAY, 1)) s.dump_delay_ms = image[OFFSET_DUMP_DELAY];
    if (held(OFFSET_GRAPHICS_CURSOR, 1)) s.graphics_cursor = image[OFFSET_GRAPHICS_CURSOR];
    if (held(OFFSET_ATASCII_MODE, 1)) s.atascii_mode = image[OFFSET_ATASCII_MODE];
}

void read_config(Glyphex& g, FILE* file) {
    if (!file) return;
    uint8_t image[CONFIG_FILE_SIZE];
    std::size_t length = 0;
    for (; length < CONFIG_FILE_SIZE; ++length) {
        // The result stays an int until it has been compared with EOF; narrowed first, a data byte
        // of 255 could no longer be told from the end of the file.
        int byte = dos_getc(g.pc, file);
        if (byte == EOF) break;
        image[length] = uint8_t(byte);
    }
    dos_fclose(g.pc, file);
    apply_config_image(g.settings, image, length);
}

void write_config(Glyphex& g, FILE* file) {
    if (!file) return;
    uint8_t image[CONFIG_FILE_SIZE];
    config_image(g.settings, image);
    dos_fwrite(g.pc, image, sizeof image, file); // write errors are not looked at
    dos_fclose(g.pc, file);
}

void load_default_config(Glyphex& g) {
    FILE* file = dos_fopen(g.pc, g.settings.config_name, "rb");
    if (!file) {
        print(g, "\nDefault configuration file GLYPHX.DAT not found\n");
        return;
    }
    read_config(g, file);
}

namespace {
// The answer goes into a buffer of its own, so that an empty one leaves config_name alone. A new
// name is kept even when the open that follows fails, and both menu fields then show it.
void ask_config_name(Glyphex& g) {
    char answer[NAME_SIZE];
    blank_config_prompt(g);
    printf_out(g, "Configuration filename? <%s> ", g.settings.config_name);
    read_answer(g, answer, sizeof answer);
    if (answer[0]) std::memcpy(g.settings.config_name, answer, sizeof answer);
}

// The message at the prompt, which the menu's redraw takes away at once, and the reason off
// the emulated screen, where it stays to be read.
void config_file_failed(Glyphex& g, int error) {
    print(g, "\nCould not open configuration file\n");
    pc_notice(g.pc, std::string("could not open configuration file ") + g.settings.config_name +
                        ": " + std::strerror(error));
}
} // namespace

FILE* ask_config_file(Glyphex& g, const char* mode) {
    ask_config_name(g);
    FILE* file = dos_fopen(g.pc, g.settings.config_name, mode);
    // errno is read here, straight after the failed open, and passed by value, because the output
    // that reports the failure may change it.
    if (!file) config_file_failed(g, errno);
    return file;
}

void save_config(Glyphex& g) {
    ask_config_name(g);
    DosReplacement r;
    // The new bytes go to the replacement's stream and not to the named file, and only the commit
    // below ends the save. Leaving between the two would give up a replacement that is still open.
    if (!dos_replace_open(g.pc, g.settings.config_name, r)) {
        config_file_failed(g, errno);
        return;
    }
    uint8_t image[CONFIG_FILE_SIZE];
    config_image(g.settings, image);
    dos_fwrite(g.pc, image, sizeof image, r.stream);
    if (!dos_replace_commit(g.pc, r)) config_file_failed(g, errno);
}

void speed_prompt(Glyphex& g) {
    char answer[SPEED_ANSWER_SIZE];
    blank_config_prompt(g);
    print(g, "Processor Speed in MHz: ");
    read_answer(g, answer, sizeof answer);
    // A speed of 0 also switches off the dump delay, because delay_ms returns at once when cpu_mhz
    // is 0.
    g.settings.cpu_mhz = uint16_t(answer_number(answer));
    show_speed(g);
}

void draw_config_menu(Glyphex& g) {
    gfx_set_colors(g, 1, 5);
    clear_screen(g);
    draw_title_line(g);
    set_bios_cursor(g, 1, 0);
    print(g, "            -------------- Configuration Menu ---------------\n\n");
    print(g, "\n");
    print(g, "\n");
    print(g, " L\tLoad Cfg file <           >\tM\tCPU speed <   MHz>\n");
    print(g, "                \t\t\tS\tSave Cfg file <           >\n");
    print(g, "                   \t\t\tF10\tMain Menu\n");
    // Columns 23 and 63 are the first cells inside the brackets of the Load and Save lines, each
    // with room for FIELD_WIDTH characters. The fields are filled after the text because the text
    // prints blanks there.
    set_bios_cursor(g, 5, 23);
    print_field(g, g.settings.config_name, FIELD_WIDTH);
    show_speed(g);
    set_bios_cursor(g, 6, 63);
    print_field(g, g.settings.config_name, FIELD_WIDTH);
    show_select_prompt(g);
}

void config_menu(Glyphex& g) {
    draw_config_menu(g);
    for (;;) {
        show_select_prompt(g);
        KeyCode key;
        while ((key = read_key(g)) == KEY_NONE) {
        }
        // Commands are told apart by the low byte of the key code, and the F10 label is cut the
        // same way so that it can match.
        switch (uint8_t(key)) {
        case 'L':
        case 'l':
            // A failed open hands nullptr to read_config, which then does nothing, so the settings
            // stay as they were. The redraw shows the new name in both fields and clears away the
            // prompt and its messages.
            read_config(g, ask_config_file(g, "rb"));
            draw_config_menu(g);
            break;
        case 'M':
        case 'm':
            speed_prompt(g);
            break;
        case 'S':
        case 's':
            save_config(g);
            draw_config_menu(g);
            break;
        case uint8_t(KEY_F10):
            return;
        default:
            beep(g);
            break;
        }
    }
}
