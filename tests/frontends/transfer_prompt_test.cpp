// The transfer keys' prompt as the window and the terminal show it: the keys typed become the
// request the port is given (protocol, files, name), and what cannot start is said rather than
// started.
#include "frontends/common/transfer_prompt.h"
#include "pc/pc.h"
#include "pc/serial.h"
#include "support/host.h"
#include <gtest/gtest.h>
#include <memory>

namespace {
// A line that stays up and carries nothing: service succeeds without touching either queue, so the
// prompt finds a line open and no traffic disturbs the test.
class QuietLine : public LineBackend {
  public:
    bool service(ByteQueue&, std::size_t, ByteQueue&, std::string&) override { return true; }
    LineWait wait(bool, bool) const override { return {}; }
};

// A port with a line whose transfers are only written down: the engine "cannot start".
struct Port {
    // The callback records each request, then returns null with a reason. That reason comes back
    // as the prompt's notice, which shows that the request got all the way here. The callback
    // holds this, so a Port must stay where it was built.
    Port() {
        serial_attach(pc, std::make_unique<QuietLine>(), "test", nullptr);
        serial_set_transfers(
            pc,
            [this](const TransferRequest& r, std::string& why) -> std::unique_ptr<LineTransfer> {
                requests.push_back(r);
                why = "written down";
                return nullptr;
            },
            ".");
        serial_set_terminal(pc, LineTerminal{});
    }
    Pc pc;
    std::vector<TransferRequest> requests;
};

TEST(TransferPrompt, KeysMakeTheRequestAndWhatCannotStartIsSaid) {
    TempDir dir;
    write_file(dir.file("a.bin"), "a");
    write_file(dir.file("b c.bin"), "b");
    const std::string a = dir.file("a.bin"), bc = dir.file("b c.bin");
    struct Case {
        const char* what;
        bool upload;
        std::vector<std::string> keys; // "\r" Enter, "\b" Backspace, else text
        TransferProtocol protocol;
        std::vector<std::string> files; // of the request
        // Also decides what the case expects: "written down" means exactly one request was made,
        // any other text means none.
        const char* notice;             // the last notice (a part of it)
    };
    const Case cases[] = {
        {"Enter is ZMODEM", false, {"\r"}, TransferProtocol::Zmodem, {}, "written down"},
        {"y is YMODEM at once", false, {"y"}, TransferProtocol::Ymodem, {}, "written down"},
        {"XMODEM asks for a name",
         false,
         {"x", "art", "\b", "t.bin", "\r"},
         TransferProtocol::Xmodem,
         {"art.bin"},
         "written down"},
        {"XMODEM-1K without a name",
         false,
         {"k", "\r"},
         TransferProtocol::Xmodem1k,
         {},
         "written down"},
        {"an upload of two files, one quoted",
         true,
         {"z", a + " \"" + bc + "\"", "\r"},
         TransferProtocol::Zmodem,
         {a, bc},
         "written down"},
        {"a file that is not there",
         true,
         {"\r", a + " " + dir.file("none"), "\r"},
         TransferProtocol::Zmodem,
         {},
         "no such file"},
        {"XMODEM sends one file",
         true,
         {"x", a + " " + a, "\r"},
         TransferProtocol::Xmodem,
         {},
         "one file only"},
        {"a quote left open",
         true,
         {"y", "\"" + a, "\r"},
         TransferProtocol::Ymodem,
         {},
         "quote is not closed"},
    };
    // Each case gets its own port and prompt, so the request count starts at zero.
    for (const Case& c : cases) {
        Port port;
        TransferPrompt prompt;
        std::string notice;
        ASSERT_TRUE(prompt.open(port.pc, c.upload, notice)) << c.what;
        for (const std::string& k : c.keys) {
            // Keys "x", "art", "\b", "t.bin", "\r" choose XMODEM, type art, cut it to ar, complete
            // it to art.bin and submit. Backspace has nothing to say, so the comma expression
            // supplies an empty string to match the other branches.
            std::string said = k == "\r"   ? prompt.enter(port.pc)
                               : k == "\b" ? (prompt.backspace(), std::string())
                                           : prompt.text(port.pc, k);
            // Empty answers are skipped, so the last thing said survives later silent keys.
            if (!said.empty()) notice = said;
        }
        EXPECT_NE(notice.find(c.notice), std::string::npos) << c.what << ": " << notice;
        // Wrapped in std::string to compare the characters; two const char pointers would compare
        // addresses.
        bool started = std::string(c.notice) == "written down";
        // Must be an ASSERT, since the checks below index requests[0].
        ASSERT_EQ(port.requests.size(), started ? 1u : 0u) << c.what;
        // Refused cases stop here, so the protocol and files in their rows are not compared.
        if (!started) continue;
        // The prompt closes once the request is handed over, even though the engine returned no
        // transfer.
        EXPECT_FALSE(prompt.active()) << c.what;
        EXPECT_EQ(port.requests[0].upload, c.upload) << c.what;
        EXPECT_EQ(port.requests[0].protocol, c.protocol) << c.what;
        EXPECT_EQ(port.requests[0].files, c.files) << c.what;
    }
}

// A bare Pc, without the line that Port attaches, makes open return false with the reason in
// notice, and the prompt stays inactive.
TEST(TransferPrompt, WithoutALineNothingOpens) {
    Pc pc;
    TransferPrompt prompt;
    std::string notice;
    EXPECT_FALSE(prompt.open(pc, false, notice));
    EXPECT_FALSE(prompt.active());
    EXPECT_NE(notice.find("no line is open"), std::string::npos) << notice;
}
} // namespace
