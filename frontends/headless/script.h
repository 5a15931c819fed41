#pragma once
// Headless scripts: one command a line (key, type, line, paste, idle, await, hangup, reconnect,
// download, upload, snapshot, the editor's commands, exit); blank lines and lines starting
// with # are skipped.
#include "frontends/common/pc_keys.h"
#include <cstdint>
#include <string>
#include <vector>

enum class SnapshotKind { Text, Vram, Png, Info, Scrollback };

// The editor's commands of the Atari screen (frontends/common/editor.h).
enum class EditKind { Click, Drag, Pick, Undo, Redo, Copy, Cut, PasteBlock, Fill, Flip };

struct ScriptCommand {
    enum Kind {
        Keys,
        Paste,
        Idle,
        Await,
        HangUp,
        Reconnect,
        Transfer,
        Snapshot,
        Edit,
        Exit
    } kind = Keys;
    int line = 0;            // line number in the script, from 1
    std::vector<PcKey> keys; // typed keys
    std::string text;        // the text of a paste
    uint64_t idle_polls = 0;
    // await: the line has delivered this many bytes in all (or has closed, with await_close),
    // waited for in real time for at most await_ms.
    uint64_t await_bytes = 0;
    bool await_close = false;
    std::string await_text;      // await text STRING: until the line has delivered this text
    bool await_transfer = false; // await transfer: until a transfer has run to its end
    uint64_t await_ms = 0;
    // download PROTOCOL [NAME], upload PROTOCOL FILE...: a transfer, waited for to its end.
    bool upload = false;
    std::string protocol;
    std::vector<std::string> files;
    SnapshotKind snapshot = SnapshotKind::Text;
    // An editor command and its numbers (cells as column, row; a code; a count of steps).
    EditKind edit = EditKind::Click;
    int args[4] = {};
    std::string file;
};

// Parse a whole script. On an error, false with a message that names the line.
bool parse_script(const std::string& text, std::vector<ScriptCommand>& out, std::string& error);
// The keys that type a text on a US keyboard; characters of code page 437 beyond ASCII are
// typed as Alt and the keypad do: (byte, 0). False names the first character it cannot type.
bool keys_for_text(const std::string& utf8, std::vector<PcKey>& out, std::string& error);
