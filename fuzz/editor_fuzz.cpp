// The editor over the real ATASCII loop, driven by random keys and editor actions (click,
// select, pick, copy, cut, paste, fill, flip, undo, redo). Invariants: every action ends (done
// or refused with a message) within a bounded number of turns; the program's cursor stays on
// the screen; undo of n steps followed at once by redo of n gives back the same picture. No
// key of the vocabulary saves, captures or dumps, so no file is written.
#include "atascii/screen.h"
#include "atascii/screen_state.h"
#include "display/gfx.h"
#include "frontends/common/editor.h"
#include "fuzz_support.h"
#include "pc/keyboard_bios.h"
#include "shell/atascii_loop.h"
#include <string>
#include <vector>

namespace {
constexpr uint64_t MAX_POLLS = 400000;
constexpr uint64_t MAX_ACTION_POLLS = 60000;

struct EditorFuzz : Frontend {
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    Glyphex* g = nullptr;
    Editor editor;
    uint64_t polls = 0, action_polls = 0;

    int next() { return at < size ? data[at++] : -1; }

    bool key_of(int b, PcKey& key) {
        static const PcNamedKey NAMED[] = {
            PcNamedKey::Enter, PcNamedKey::Backspace, PcNamedKey::Tab,   PcNamedKey::Up,
            PcNamedKey::Down,  PcNamedKey::Left,      PcNamedKey::Right, PcNamedKey::F2,
            PcNamedKey::F3,    PcNamedKey::F5};
        std::optional<PcKey> k;
        if (b < 0x50)
            k = pc_char_key(char(0x20 + b % 0x5F));
        else if (b < 0x50 + 10)
            k = pc_named_key(NAMED[b - 0x50], MOD_NONE);
        else if (b < 0x78)
            k = pc_char_key("abcdefghijklmnopqrstuvwxyz1234567"[(b - 0x5A) % 33], MOD_ALT);
        else {
            int v = next();
            // Alt and the keypad, but none of the loop's commands that touch files or leave.
            if (v < 0 || v == 213 || v == 219 || v == 224 || v == 225) return false;
            k = PcKey{uint8_t(v), 0};
        }
        if (!k) return false;
        key = *k;
        return true;
    }

    void action(Pc& pc, int b) {
        std::string error;
        auto arg = [this] {
            int v = next();
            return v < 0 ? 0 : v;
        };
        switch (b % 10) {
        case 0:
            editor.click(arg() % 40, arg() % 24, error);
            break;
        case 1:
            editor.select(arg() % 40, arg() % 24, arg() % 40, arg() % 24, error);
            break;
        case 2:
            editor.pick(uint8_t(arg()), error);
            break;
        case 3:
            editor.copy(error);
            break;
        case 4:
            editor.cut(error);
            break;
        case 5:
            editor.paste(error);
            break;
        case 6:
            editor.fill(uint8_t(arg()), error);
            break;
        case 7:
            editor.flip(error);
            break;
        default: {
            // Undo n and redo n at once give back the picture.
            int n = arg() % 6 + 1;
            std::vector<uint8_t> before(pc.video.memory, pc.video.memory + VIDEO_MEMORY_SIZE);
            int undone = editor.undo(pc, n, error);
            if (undone > 0) {
                FUZZ_CHECK(editor.redo(pc, undone, error) == undone);
                FUZZ_CHECK(std::equal(before.begin(), before.end(), pc.video.memory));
            }
            if (b % 10 == 9 && undone > 0) editor.undo(pc, 1, error); // and one left undone
            break;
        }
        }
        action_polls = 0;
    }

    void step(Pc& pc) {
        if (++polls > MAX_POLLS) throw PowerOff{0};
        FUZZ_CHECK(g->term.cursor_row >= 0 && g->term.cursor_row <= 24);
        FUZZ_CHECK(g->term.cursor_col >= 0 && g->term.cursor_col <= 39);
        if (editor.busy()) {
            FUZZ_CHECK(++action_polls < MAX_ACTION_POLLS);
            editor.turn(pc);
            editor.take_error();
            return;
        }
        if (!keyboard_empty(pc)) return;
        for (;;) {
            int b = next();
            if (b < 0) throw PowerOff{0};
            if (b >= 0xC0) {
                action(pc, b);
                if (editor.busy()) editor.turn(pc);
                return;
            }
            PcKey k;
            if (key_of(b, k)) {
                keyboard_push(pc, k.ch, k.scan);
                return;
            }
        }
    }
    void poll(Pc& pc, bool) override { step(pc); }
    void wait_key(Pc& pc) override { step(pc); }
    void delay(Pc& pc, uint32_t ms) override { pc.clock_ms += ms; }
    int run_child(Pc&, const std::vector<std::string>&) override { return -1; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Pc pc;
    Glyphex g(pc);
    AtasciiScreenState state(g);
    pc.machine_state = &state;
    EditorFuzz fe;
    fe.data = data;
    fe.size = size;
    fe.g = &g;
    pc.frontend = &fe;
    fe.editor.attach(pc);
    gfx_set_mode(g, 4);
    atascii_clear(g);
    gfx_set_mode(g, 2);
    try {
        atascii_emulation_loop(g);
    } catch (const PowerOff&) {
    }
    fe.editor.detach(pc);
    pc.frontend = nullptr;
    pc.machine_state = nullptr;
    return 0;
}
