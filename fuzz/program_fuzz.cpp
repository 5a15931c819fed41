// The whole of GLYPHEX driven by random keys, from its start through the main menu, the
// configuration menu, both emulation loops, dumps, captures and screen saves, in a folder of
// its own. No DOS command runs: the front end starts no child. Names are typed by role: at a
// name prompt (read off the screen, as a user would) a name token types the file of that
// prompt's kind. Invariants: the cursor stays on the screen; a screen file is whole screens
// with their line ends; a configuration file is 210 bytes and a save leaves no new file behind;
// a capture file only grows; the dump files are never changed.
#include "core/glyphex.h"
#include "frontends/common/pc_keys.h"
#include "fuzz_support.h"
#include "pc/keyboard_bios.h"
#include "shell/startup.h"
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
const std::string DUMP_1 =
    std::string("Hi\x9b\x1b[2J\x7d\xc1 dump\r\n", 14) + std::string(200, 'z');
const std::string DUMP_2(600, char(0xA0));
constexpr uint64_t MAX_POLLS = 200000;

long file_size(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? long(st.st_size) : -1;
}

std::string file_text(const char* name) {
    std::string s;
    if (FILE* f = std::fopen(name, "rb")) {
        char b[4096];
        std::size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
        std::fclose(f);
    }
    return s;
}

// The keys of the vocabulary: what one input byte (or two) types.
struct FuzzFrontend : Frontend {
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    Glyphex* g = nullptr;
    uint64_t polls = 0;
    long capture_size = -1;
    std::vector<PcKey> queued; // the rest of a name being typed

    void check() {
        FUZZ_CHECK(g->term.cursor_row >= 0 && g->term.cursor_row <= 24);
        FUZZ_CHECK(g->term.cursor_col >= 0 && g->term.cursor_col <= 79);
        long now = file_size("cap");
        FUZZ_CHECK(now >= capture_size || capture_size < 0); // a capture only appends
        if (now >= 0) capture_size = now;
    }

    // The prompt on the cursor's row of the text screen, as a user reads it.
    std::string role_name(Pc& pc) {
        if (!mode_is_text(pc.video.mode)) return "";
        int row = pc.video.cursor_row[pc.video.active_page];
        std::string text;
        for (int c = 0; c < 80; ++c) text += char(pc.video.memory[(row * 80 + c) * 2]);
        if (text.find("Capture filename?") != std::string::npos) return "cap";
        if (text.find("File to dump?") != std::string::npos) return at % 3 == 0 ? "cap" : "d1";
        if (text.find("Screen File ?") != std::string::npos) return "scr";
        if (text.find("Configuration filename?") != std::string::npos) return "cfg";
        return "";
    }

    bool next_key(Pc& pc, PcKey& key) {
        if (!queued.empty()) {
            key = queued.front();
            queued.erase(queued.begin());
            return true;
        }
        while (at < size) {
            uint8_t b = data[at++];
            static const PcNamedKey NAMED[] = {
                PcNamedKey::Enter, PcNamedKey::Esc,  PcNamedKey::Backspace, PcNamedKey::Tab,
                PcNamedKey::Up,    PcNamedKey::Down, PcNamedKey::Left,      PcNamedKey::Right,
                PcNamedKey::Home,  PcNamedKey::End,  PcNamedKey::PgUp,      PcNamedKey::PgDn,
                PcNamedKey::Ins,   PcNamedKey::Del,  PcNamedKey::Break};
            std::optional<PcKey> k;
            if (b < 0x60) {
                // Printable characters, but never a path separator or a dot: no name typed
                // can reach outside the folder or look like a save's new file.
                char c = char(0x20 + b);
                if (c == '/' || c == '.' || c == '\\') continue;
                k = pc_char_key(c);
            } else if (b < 0x60 + 15) {
                k = pc_named_key(NAMED[b - 0x60], MOD_NONE);
            } else if (b < 0x60 + 15 + 40) {
                // F1 to F10, plain, with Shift, Ctrl and Alt.
                int n = b - (0x60 + 15);
                static const unsigned MODS[] = {MOD_NONE, MOD_SHIFT, MOD_CTRL, MOD_ALT};
                k = pc_named_key(PcNamedKey(int(PcNamedKey::F1) + n % 10), MODS[n / 10]);
            } else if (b < 0xC0) {
                // Alt with a letter or a digit: the Atari control graphics.
                const char* alt = "abcdefghijklmnopqrstuvwxyz1234567";
                int n = b - (0x60 + 15 + 40);
                k = pc_char_key(alt[n % 33], MOD_ALT);
            } else if (b < 0xE0) {
                // Ctrl with the cursor block.
                static const PcNamedKey BLOCK[] = {PcNamedKey::Left, PcNamedKey::Right,
                                                   PcNamedKey::Home, PcNamedKey::End,
                                                   PcNamedKey::PgUp, PcNamedKey::PgDn};
                k = pc_named_key(BLOCK[(b - 0xC0) % 6], MOD_CTRL);
            } else if (b < 0xF0) {
                // A byte typed with Alt and the keypad (the next input byte).
                if (at >= size) return false;
                uint8_t v = data[at++];
                if (v == 0 || v == '/' || v == '.' || v == '\\') continue;
                k = PcKey{v, 0};
            } else {
                std::string name = role_name(pc);
                if (name.empty()) continue;
                for (char c : name) queued.push_back(*pc_char_key(c));
                queued.push_back(*pc_named_key(PcNamedKey::Enter, MOD_NONE));
                key = queued.front();
                queued.erase(queued.begin());
                return true;
            }
            if (!k) continue;
            key = *k;
            return true;
        }
        return false;
    }

    void feed(Pc& pc, bool waiting) {
        if (++polls > MAX_POLLS) throw PowerOff{0};
        if (g) check();
        if (!keyboard_empty(pc)) return;
        PcKey k;
        if (next_key(pc, k)) {
            keyboard_push(pc, k.ch, k.scan);
            return;
        }
        if (waiting || g->run.dump_on != 1) throw PowerOff{0};
    }
    void poll(Pc& pc, bool) override { feed(pc, false); }
    void wait_key(Pc& pc) override { feed(pc, true); }
    void delay(Pc& pc, uint32_t ms) override { pc.clock_ms += ms; }
    int run_child(Pc&, const std::vector<std::string>&) override { return -1; }
    void notice(Pc&, const std::string&) override {}
};

std::string folder;

void empty_folder() {
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || std::string(e->d_name).size() > 2)
                unlink((folder + "/" + e->d_name).c_str());
        closedir(d);
    }
}

void remove_folder() {
    empty_folder();
    rmdir(folder.c_str());
}

void fresh_folder() {
    if (folder.empty()) {
        char name[] = "/tmp/glyphex-program-fuzz-XXXXXX";
        FUZZ_CHECK(mkdtemp(name) != nullptr);
        folder = name;
        std::atexit(remove_folder);
    }
    empty_folder();
    FILE* f = std::fopen((folder + "/d1").c_str(), "wb");
    std::fwrite(DUMP_1.data(), 1, DUMP_1.size(), f);
    std::fclose(f);
    f = std::fopen((folder + "/d2").c_str(), "wb");
    std::fwrite(DUMP_2.data(), 1, DUMP_2.size(), f);
    std::fclose(f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The run works in its folder; the fuzzer's own files are where it was started.
    static int started_in = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fresh_folder();
    FUZZ_CHECK(chdir(folder.c_str()) == 0);
    FuzzFrontend fe;
    fe.data = data;
    fe.size = size;
    {
        Pc pc;
        pc.frontend = &fe;
        Glyphex g(pc);
        fe.g = &g;
        try {
            glyphex_run(g);
        } catch (const PowerOff&) {
        }
        fe.check();
        fe.g = nullptr;
    } // the record's end closes what is still open
    FUZZ_CHECK(file_text("d1") == DUMP_1);
    FUZZ_CHECK(file_text("d2") == DUMP_2);
    long screens = file_size("scr");
    if (screens >= 0) {
        FUZZ_CHECK(screens % 1025 == 0);
        std::string s = file_text("scr");
        for (std::size_t i = 40; i < s.size(); i += 41) FUZZ_CHECK(uint8_t(s[i]) == 0x9B);
    }
    long config = file_size("cfg");
    FUZZ_CHECK(config < 0 || config == 210);
    if (DIR* d = opendir(".")) {
        while (dirent* e = readdir(d))
            FUZZ_CHECK(std::string(e->d_name).rfind("cfg.", 0) != 0); // no save left a file
        closedir(d);
    }
    FUZZ_CHECK(fchdir(started_in) == 0);
    return 0;
}
