/*
 * Drives the emulated PC without a person: tests queue keys, and the front end hands one over
 * whenever the program polls or waits and the keyboard buffer is empty. When the keys run out,
 * PowerOff is thrown through the program and TestMachine::run() turns it into false. Tests then
 * read the result straight from video memory. The remaining functions run the real binary and
 * build expected data.
 */
#include "support/test_pc.h"
#include "fonts/utf8.h"
#include "pc/dos.h"
#include "pc/keyboard_bios.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// True means that a key is there to read, whether just pushed or still untaken from before. At
// most one queued key is moved per call.
bool KeyQueueFrontend::feed(Pc& pc) {
    if (!keyboard_empty(pc)) return true;
    if (keys.empty()) return false;
    keyboard_push(pc, keys.front().ch, keys.front().scan);
    keys.pop_front();
    return true;
}

void KeyQueueFrontend::poll(Pc& pc, bool) {
    ++polls;
    if (feed(pc)) {
        empty_polls_in_a_row = 0;
        return;
    }
    // With the default limit of 100000, the 100001st empty poll in a row ends the run; any poll
    // that finds a key starts the count again.
    if (++empty_polls_in_a_row > max_empty_polls) throw PowerOff{0};
}

void KeyQueueFrontend::wait_key(Pc& pc) {
    if (!feed(pc)) throw PowerOff{0};
}

int KeyQueueFrontend::run_child(Pc& pc, const std::vector<std::string>& argv) {
    // Recorded before the run, so the arguments are kept even if the child run throws.
    children.push_back(argv);
    return run_child_on_console(pc, argv);
}

TestMachine::TestMachine() : g(pc) {
    pc.frontend = &fe;
}

void TestMachine::keys(std::initializer_list<const char*> names) {
    for (const char* n : names) {
        auto key = pc_key_from_name(n);
        if (!key) throw std::invalid_argument(std::string("unknown key name ") + n);
        fe.keys.push_back(*key);
    }
}

void TestMachine::type(const std::string& text) {
    for (char c : text) {
        auto key = c == '\n' ? pc_key_from_name("Enter") : pc_char_key(c);
        if (!key) throw std::invalid_argument("cannot type " + text);
        fe.keys.push_back(*key);
    }
}

std::string TestMachine::row_text(int row) const {
    std::string s;
    int cols = mode_columns(pc.video.mode);
    for (int c = 0; c < cols; ++c) s += char(pc.video.memory[(row * cols + c) * 2]);
    return s;
}

// A cell is two bytes, character then attribute. In 80 columns, row 2, column 5 has its character
// at (2 * 80 + 5) * 2 = 330 and its attribute at 331.
uint8_t TestMachine::char_at(int row, int col) const {
    return pc.video.memory[(row * mode_columns(pc.video.mode) + col) * 2];
}

uint8_t TestMachine::attr_at(int row, int col) const {
    return pc.video.memory[(row * mode_columns(pc.video.mode) + col) * 2 + 1];
}

ChildResult run_glyphex_script(const TempDir& dir, const std::string& script,
                               const std::vector<std::string>& more) {
    write_file(dir.file("script.txt"), script);
    std::vector<std::string> argv = {GLYPHEX_BINARY, "--headless", "--script", "script.txt"};
    argv.insert(argv.end(), more.begin(), more.end());
    return run_program(argv, "", dir.path);
}

std::vector<std::string> atascii_unicode_map() {
    std::vector<std::string> map(128);
    std::ifstream in(std::string(GLYPHEX_SOURCE_DIR) + "/fonts/atascii-unicode.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string code, u;
        fields >> code >> u;
        unsigned c = unsigned(std::stoul(code, nullptr, 16));
        char32_t cp = char32_t(std::stoul(u.substr(2), nullptr, 16));
        // Codes from 128 up are skipped, and a code that the file does not list keeps an empty
        // string.
        if (c < 128) append_utf8(cp, map[c]);
    }
    return map;
}

std::string screen_record(const std::vector<std::string>& rows) {
    std::string s;
    for (int r = 0; r < 25; ++r) {
        std::string row = r < int(rows.size()) ? rows[std::size_t(r)] : "";
        // Short rows are padded and long ones cut, so the record is always 25 * 41 = 1025 bytes.
        row.resize(40, ' ');
        s += row + '\x9B';
    }
    return s;
}
