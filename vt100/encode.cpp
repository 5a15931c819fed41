// Key encoding and the sequence formatter. Each byte is handed on as soon as it is made: the
// port sends it (and shows it with echo on), or the parser takes it.
#include "vt100/encode.h"
#include "vt100/state.h"
#include <array>
#include <cstddef>
#include <iterator>

namespace {

constexpr uint8_t ESC = 27, CR = 13;
// No key yields code 200; a character 200 typed through the keyboard sends the Home sequence.
constexpr uint8_t CODE_200 = 200;

// What a key sends: a fixed byte, a settings byte, or a sequence from one of the two format
// references of the VT100 state with the entry's character.
enum Send : uint8_t {
    SEND_BYTE,      // the character itself
    SEND_BACKSPACE, // settings.backspace_byte
    SEND_DELETE,    // settings.delete_byte
    SEND_CURSOR,    // vt.cursor_key_format with the character
    SEND_KEYPAD,    // vt.keypad_format with the character
};

struct KeyEntry {
    uint8_t key;
    Send numeric; // keypad application mode off
    uint8_t numeric_char;
    Send application; // keypad application mode on
    uint8_t application_char;
};

constexpr KeyEntry KEY_TABLE[] = {
    {KEY_F1, SEND_KEYPAD, 'P', SEND_KEYPAD, 'P'}, // F1..F4: PF1..PF4
    {KEY_F2, SEND_KEYPAD, 'Q', SEND_KEYPAD, 'Q'},
    {KEY_F3, SEND_KEYPAD, 'R', SEND_KEYPAD, 'R'},
    {KEY_F4, SEND_KEYPAD, 'S', SEND_KEYPAD, 'S'},
    {KEY_SHIFT_F1, SEND_BYTE, '1', SEND_KEYPAD, 'q'}, // Shift-F1..Shift-F9: keypad 1..9
    {KEY_SHIFT_F2, SEND_BYTE, '2', SEND_KEYPAD, 'r'},
    {KEY_SHIFT_F3, SEND_BYTE, '3', SEND_KEYPAD, 's'},
    {KEY_SHIFT_F4, SEND_BYTE, '4', SEND_KEYPAD, 't'},
    {KEY_SHIFT_F5, SEND_BYTE, '5', SEND_KEYPAD, 'u'},
    {KEY_SHIFT_F6, SEND_BYTE, '6', SEND_KEYPAD, 'v'},
    {KEY_SHIFT_F7, SEND_BYTE, '7', SEND_KEYPAD, 'w'},
    {KEY_SHIFT_F8, SEND_BYTE, '8', SEND_KEYPAD, 'x'},
    {KEY_SHIFT_F9, SEND_BYTE, '9', SEND_KEYPAD, 'y'},
    {KEY_SHIFT_F10, SEND_BYTE, '0', SEND_KEYPAD, 'p'}, // Shift-F10: keypad 0
    {KEY_F7, SEND_BYTE, '-', SEND_KEYPAD, 'm'},        // F7: keypad minus
    {KEY_F8, SEND_BYTE, ',', SEND_KEYPAD, 'l'},        // F8: keypad comma
    {KEY_F9, SEND_BYTE, '.', SEND_KEYPAD, 'n'},        // F9: keypad period
    {KEY_F10, SEND_BYTE, CR, SEND_KEYPAD, 'M'},        // F10: keypad Enter
    {KEY_UP, SEND_CURSOR, 'A', SEND_CURSOR, 'A'},      // Up (and Ctrl-F1)
    {KEY_DOWN, SEND_CURSOR, 'B', SEND_CURSOR, 'B'},    // Down
    {KEY_RIGHT, SEND_CURSOR, 'C', SEND_CURSOR, 'C'},   // Right
    {KEY_LEFT, SEND_CURSOR, 'D', SEND_CURSOR, 'D'},    // Left
    {CODE_200, SEND_CURSOR, 'H', SEND_CURSOR, 'H'},
    {KEY_DEL, SEND_DELETE, 0, SEND_DELETE, 0},             // Del
    {KEY_BACKSPACE, SEND_BACKSPACE, 0, SEND_BACKSPACE, 0}, // Backspace
};

// The first row of KEY_TABLE for each key's low 8 bits, or -1: a plain character is one look-up.
constexpr auto KEY_INDEX = [] {
    std::array<int8_t, 256> index{};
    for (int8_t& i : index) i = -1;
    for (std::size_t i = std::size(KEY_TABLE); i-- > 0;) index[KEY_TABLE[i].key] = int8_t(i);
    return index;
}();

// Where the bytes of one key or answer go: the port (a typed key or an answer), or the
// terminal's own parser.
struct Out {
    Glyphex& g;
    enum Way : uint8_t { KEY, ANSWER, SCREEN } way;
    void operator()(int16_t value) const {
        uint8_t byte = uint8_t(value & 0xFF);
        if (way == SCREEN)
            vt_feed_self(g, byte);
        else
            vt_send(g, byte, way == KEY ? VtSends::Key : VtSends::Answer);
    }
};

void put_number(const Out& out, int16_t value) {
    // The absolute value in 32 bits, so -32768 has its five digits too.
    long magnitude = value < 0 ? -long(value) : long(value);
    char digits[5];
    int n = 0;
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0 && n < int(sizeof digits));
    while (n > 0) out(digits[--n]);
}

void put_format(const Out& out, const char* format, std::initializer_list<int16_t> args) {
    if (!format) return;
    const int16_t* arg = args.begin();
    for (const char* p = format; *p; ++p) {
        if (*p == '\\') {
            if (!*++p) break;
            out(*p == 'e' ? ESC : uint8_t(*p));
        } else if (*p == '%') {
            if (!*++p) break;
            bool takes = *p == 'c' || *p == 'd';
            if (!takes) continue;
            if (arg == args.end()) continue;
            int16_t value = *arg++;
            if (*p == 'c')
                out(value);
            else
                put_number(out, value);
        } else {
            out(uint8_t(*p));
        }
    }
}

void send(const Glyphex& g, const Out& out, Send how, uint8_t ch) {
    switch (how) {
    case SEND_BYTE:
        out(ch);
        break;
    case SEND_BACKSPACE:
        out(g.settings.backspace_byte);
        break;
    case SEND_DELETE:
        out(g.settings.delete_byte);
        break;
    case SEND_CURSOR:
        put_format(out, g.vt.cursor_key_format, {ch});
        break;
    case SEND_KEYPAD:
        put_format(out, g.vt.keypad_format, {ch});
        break;
    }
}

} // namespace

// Every key of the table is one that encode_key sends here.
static_assert([] {
    for (const KeyEntry& e : KEY_TABLE)
        if (!key_has_own_encoding(e.key)) return false;
    return true;
}());

void encode_special_key(Glyphex& g, uint8_t k, bool to_screen) {
    const Out out{g, to_screen ? Out::SCREEN : Out::KEY};
    int i = KEY_INDEX[k];
    if (i < 0) {
        out(k);
        return;
    }
    const KeyEntry& e = KEY_TABLE[i];
    if (g.vt.keypad_app == 1)
        send(g, out, e.application, e.application_char);
    else
        send(g, out, e.numeric, e.numeric_char);
}

void feed_number(Glyphex& g, int16_t value) {
    put_number(Out{g, Out::ANSWER}, value);
}

void feed_format(Glyphex& g, const char* format, std::initializer_list<int16_t> args) {
    put_format(Out{g, Out::ANSWER}, format, args);
}
