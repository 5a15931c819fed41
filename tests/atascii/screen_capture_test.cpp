// The capture bytes that atascii_put writes, in each translation mode, before the code acts.
#include <gtest/gtest.h>

#include "atascii/screen.h"
#include "atascii/screen_fixture.h"
#include "atascii/tables.h"
#include "pc/dos.h"

namespace {

// Runs codes through a fresh machine that captures to a file and hands back the file's bytes for
// comparison. The mode is a plain int16_t so that a value with no enumerator, such as 7, can be
// passed. The stream is closed before the read because stdio may still hold the bytes in its
// buffer.
std::string captured(int16_t translation, std::initializer_list<int> codes, int16_t on = 1) {
    TempDir dir;
    AtasciiMachine m;
    std::string path = dir.file("capture.dat");
    m.g.run.capture = dos_fopen(m.pc, path.c_str(), "ab");
    m.g.run.capture_on = on;
    m.g.settings.translation = TranslationMode(translation);
    m.put(codes);
    std::fclose(m.g.run.capture);
    m.g.run.capture = nullptr;
    return read_file(path);
}

TEST(AtasciiCapture, BytesInEachTranslationMode) {
    struct Case {
        int16_t translation;
        std::initializer_list<int> codes;
        std::string want;
    };
    // In mode All, 0x9B has to be caught before bit 7 is cleared, or it would turn into 0x1B; 0xC1
    // loses the bit and comes out as 0x41, 'A'.
    const Case cases[] = {
        {TRANSLATION_ALL, {0x41, 0x9B}, "\x41\x0D\x0A"},
        {TRANSLATION_CRLF, {0x41, 0x9B}, "\x41\x0D\x0A"},
        {TRANSLATION_NONE, {0x41, 0x9B}, "\x41\x9B"},
        {7, {0x41, 0x9B}, "\x41\x9B"}, // any other value passes codes unchanged
        // All: every other code through the table with bit 7 cleared.
        {TRANSLATION_ALL,
         {0x1C, 0xC1, 0x7E, 0xFD},
         std::string{char(to_ascii(0x1C)), 'A', char(to_ascii(0x7E)), char(to_ascii(0x7D))}},
        {TRANSLATION_CRLF, {0x1C, 0xC1, 0x7E}, "\x1C\xC1\x7E"},
        {TRANSLATION_NONE, {0x1C, 0xC1, 0xFF, 0x7D}, "\x1C\xC1\xFF\x7D"},
    };
    for (const Case& c : cases) EXPECT_EQ(captured(c.translation, c.codes), c.want);
    // The expected bytes above come from to_ascii itself, so this pins one entry to a fixed
    // number.
    EXPECT_EQ(to_ascii(0x1C), 0xF0);
}

TEST(AtasciiCapture, EveryCodeIsCapturedEvenWhenTheWrapDiscardsIt) {
    TempDir dir;
    AtasciiMachine m;
    std::string path = dir.file("capture.dat");
    m.g.run.capture = dos_fopen(m.pc, path.c_str(), "ab");
    m.g.run.capture_on = 1;
    m.g.settings.translation = TRANSLATION_NONE;
    m.put_text(std::string(40, 'x'));
    // Forty characters have just filled row 0 and wrapped, so the first 0x9B arrives right after a
    // wrap.
    m.put({0x9B, 0x9B});
    std::fclose(m.g.run.capture);
    m.g.run.capture = nullptr;
    EXPECT_EQ(read_file(path), std::string(40, 'x') + "\x9B\x9B");
    // ...and the screen shows the characters.
    EXPECT_EQ(screen_row(m.pc, 0), std::string(40, 'x'));
}

TEST(AtasciiCapture, NothingIsWrittenWhileCaptureIsOff) {
    // Opening with "ab" creates the file even so, and the read finds it empty.
    EXPECT_EQ(captured(TRANSLATION_NONE, {0x41, 0x9B}, 0), "");
}

} // namespace
