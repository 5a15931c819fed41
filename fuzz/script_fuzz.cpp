// The headless script parser over arbitrary text.
#include "frontends/headless/script.h"
#include "fuzz_support.h"
#include <string>

// Feeds the input as text to parse_script and checks whichever result comes back. A rejected
// script must carry an error that begins with the line prefix, and an accepted one is walked
// command by command to check its line order and arguments.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptCommand> script;
    std::string error;
    if (!parse_script(text, script, error)) {
        FUZZ_CHECK(error.rfind("script line ", 0) == 0);
        return 0;
    }
    int last_line = 0;
    for (const ScriptCommand& c : script) {
        FUZZ_CHECK(c.line > last_line);
        last_line = c.line;
        if (c.kind == ScriptCommand::Snapshot) FUZZ_CHECK(!c.file.empty());
        if (c.kind == ScriptCommand::Keys) FUZZ_CHECK(!c.keys.empty());
        if (c.kind == ScriptCommand::Edit) {
            // Cells on the text rows, codes 0..255, at least one step.
            const int* a = c.args;
            switch (c.edit) {
            case EditKind::Click:
            case EditKind::Drag:
                // Click has one column and row pair, Drag two: even indexes are columns up to 39,
                // odd ones rows up to 23.
                for (int i = 0; i < (c.edit == EditKind::Drag ? 4 : 2); ++i)
                    FUZZ_CHECK(a[i] >= 0 && a[i] <= (i % 2 ? 23 : 39));
                break;
            case EditKind::Pick:
            case EditKind::Fill:
                FUZZ_CHECK(a[0] >= 0 && a[0] <= 255);
                break;
            case EditKind::Undo:
            case EditKind::Redo:
                FUZZ_CHECK(a[0] >= 1);
                break;
            default:
                break;
            }
        }
    }
    return 0;
}
