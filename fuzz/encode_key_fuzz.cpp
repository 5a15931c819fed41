// encode_key over any 16-bit KeyCode, in every combination of ANSI/VT52, cursor-key and keypad
// modes, with the bytes it feeds going through the parser.
#include "core/glyphex.h"
#include "display/text_console.h"
#include "fuzz_support.h"
#include "vt100/encode.h"
#include "vt100/reset.h"
#include "vt100/state.h"

// The first byte fixes the modes for the whole run and each later pair is one key, so cursor and
// parser state carry over from key to key.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    FuzzMachine m;
    Glyphex& g = m.g;
    read_video_state(g);
    vt_startup(g);
    uint8_t modes = data[0];
    g.vt.ansi_mode = modes & 1;
    g.vt.cursor_keys_app = (modes >> 1) & 1;
    g.vt.keypad_app = (modes >> 2) & 1;
    // The flags are set directly, so the matching formats are chosen here too. VT52 outranks
    // application cursor keys: modes 2 gives FORMAT_CURSOR_VT52.
    g.vt.cursor_key_format = !g.vt.ansi_mode        ? FORMAT_CURSOR_VT52
                             : g.vt.cursor_keys_app ? FORMAT_CURSOR_APP
                                                    : FORMAT_CURSOR_NORMAL;
    g.vt.keypad_format = g.vt.ansi_mode ? FORMAT_KEYPAD_ANSI : FORMAT_KEYPAD_VT52;
    g.settings.backspace_byte = (modes & 8) ? 127 : 8;
    // A last byte without a partner is dropped.
    for (size_t i = 1; i + 1 < size; i += 2) {
        // Low byte first: 0x41, 0x01 make 0x0141.
        KeyCode key = KeyCode(data[i] | (data[i + 1] << 8));
        encode_key(g, key);
        FUZZ_CHECK(g.term.cursor_col >= 0 && g.term.cursor_col <= 79);
        FUZZ_CHECK(g.term.cursor_row >= 0 && g.term.cursor_row <= 24);
        // param_index may equal VT_PARAMS, one past the last index.
        FUZZ_CHECK(g.vt.param_index >= 0 && g.vt.param_index <= VT_PARAMS);
    }
    return 0;
}
