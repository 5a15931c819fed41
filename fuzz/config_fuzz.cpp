// read_config over files of any length and content: every name keeps its terminating NUL, the
// numeric members hold bytes (0..255, never an end-of-file marker), and the members that the
// file does not hold (translation, screen_name, config_name) are left alone.
#include "core/glyphex.h"
#include "fuzz_support.h"
#include "shell/config.h"
#include <cstring>

namespace {
bool terminated(const char (&name)[NAME_SIZE]) {
    return std::memchr(name, 0, NAME_SIZE) != nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMachine m;
    Glyphex& g = m.g;
    g.settings.translation = TRANSLATION_CRLF;
    std::strcpy(g.settings.screen_name, "keep.scr");
    FILE* file = std::tmpfile();
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::rewind(file);
    read_config(g, file); // closes the file
    const Settings& s = g.settings;
    FUZZ_CHECK(terminated(s.capture_name) && terminated(s.dump_name));
    FUZZ_CHECK(terminated(s.config_name) && std::strcmp(s.config_name, "glyphx.dat") == 0);
    FUZZ_CHECK(s.cpu_mhz <= 255 && s.dump_delay_ms <= 255);
    FUZZ_CHECK(s.graphics_cursor >= 0 && s.graphics_cursor <= 255);
    FUZZ_CHECK(s.atascii_mode >= 0 && s.atascii_mode <= 255);
    FUZZ_CHECK(s.translation == TRANSLATION_CRLF && std::strcmp(s.screen_name, "keep.scr") == 0);
    // A full record sets every member from its bytes.
    if (size >= CONFIG_FILE_SIZE) {
        FUZZ_CHECK(s.cpu_mhz == data[0] && s.dump_delay_ms == data[204]);
        FUZZ_CHECK(s.graphics_cursor == data[206] && s.atascii_mode == data[208]);
    }
    return 0;
}
