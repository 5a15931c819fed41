// The VT100 screen's output port under the real program on a raw line to the tests' own
// board (which does not echo): what goes to the host and what the parser takes (the capture
// records every byte fed to it) for typed keys with local echo, the host's requests, requests
// typed by hand and a dump played while the line is open.
#include "support/test_bbs.h"
#include "support/test_pc.h"
#include <gtest/gtest.h>

namespace {
const std::string ESC = "\x1b";
// From the call's VT100 loop to the menu, the capture file with translation None, back to
// the call, capture on.
const std::string CAPTURE_IN_CALL = "key F10\nkey c\nline cap.dat\nline 0\nkey F10\nkey Alt-F6\n";
const std::string LEAVE = "key F10\nkey Alt-F10\n";

struct LineRun {
    TempDir dir;
    ChildResult result;
    std::string file(const std::string& name) const { return read_file(dir.file(name)); }
};

TEST(VtPortOnLine, EchoShowsTheBytesSentAndAnswersGoBackToWhoAsked) {
    // The board's screen (sent on the first key) sets application cursor keys and keypad and
    // asks for the cursor position.
    const std::string screen = ESC + "[?1h" + ESC + "=" + ESC + "[6n";
    TestBbs bbs({false, screen, -1, false, true});
    LineRun r;
    // x starts the screen; then keys with sequences of their own, and a status request typed
    // by hand, which the echo shows to the terminal itself.
    const std::string script = CAPTURE_IN_CALL + "type x\nawait " + std::to_string(screen.size()) +
                               "\nkey Up\nkey F1\nkey Shift-F1\nkey Backspace\ntype a\nkey Esc\n"
                               "type [5n\n" +
                               LEAVE;
    r.result =
        run_glyphex_script(r.dir, script, {"--ascii", "--line", raw_spec(bbs), "--line-echo"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;

    const std::string keys = ESC + "OA" + ESC + "OP" + ESC + "Oq" + "\x08" + "a";
    const std::string typed_request = ESC + "[5n";
    // The host: the keys once each, the answer to its request (the echoed x moved the cursor),
    // and the typed request, but not the answer to it.
    const std::string to_host = "x" + ESC + "[1;2R" + keys + typed_request;
    ASSERT_TRUE(bbs.wait_received(to_host.size()));
    EXPECT_EQ(bbs.received(), to_host);
    // The parser: each key's bytes once (the same as sent), the host's bytes, not the answer
    // that went to the host; the typed request is answered into the parser.
    EXPECT_EQ(r.file("cap.dat"), "x" + screen + keys + typed_request + ESC + "[0n");
}

TEST(VtPortOnLine, ADumpPlaysOnTheScreenAndIsAnsweredThereWhileTheLineIsOpen) {
    TestBbs bbs({false, "", -1, false});
    LineRun r;
    const std::string dump = "d" + ESC + "[c" + ESC + "[6n";
    write_file(r.dir.file("play.bin"), dump);
    const std::string script = "key F10\nkey c\nline cap.dat\nline 0\nkey d\nline play.bin\n"
                               "line 0\nkey F10\nkey Alt-F6\nkey Alt-F5\nidle 200\ntype k\n" +
                               LEAVE;
    r.result = run_glyphex_script(r.dir, script, {"--ascii", "--line", raw_spec(bbs)});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    // Only the typed key reaches the host.
    ASSERT_TRUE(bbs.wait_received(1));
    EXPECT_EQ(bbs.received(), "k");
    EXPECT_EQ(r.file("cap.dat"), "d" + ESC + "[c" + ESC + "[?1;0c" + ESC + "[6n" + ESC + "[1;8R");
}

} // namespace
