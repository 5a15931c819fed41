// The line's question as the window and the terminal ask it: the text wrapped so that nothing
// of it is lost, and the keys and pastes made into the answer the line receives.
#include "frontends/common/line_prompt.h"
#include "pc/pc.h"
#include "pc/serial.h"
#include <gtest/gtest.h>
#include <memory>

namespace {
// A line that asks one question and keeps the answers it is given.
class AskingLine : public LineBackend {
  public:
    // The answers are held by reference: the list belongs to the test and must exist before the
    // line is made.
    AskingLine(LineQuestion q, std::vector<std::string>& answers)
        : question_(std::move(q)), answers_(answers) {}
    bool service(ByteQueue&, std::size_t, ByteQueue&, std::string&) override { return true; }
    LineWait wait(bool, bool) const override { return {}; }
    // Once answered, the line returns a default LineQuestion, which is how the prompt learns that
    // nothing is asked any more.
    LineQuestion question() const override { return asked_ ? LineQuestion{} : question_; }
    // The reply is copied before it is cleared. It is the caller's own string, so clearing it
    // leaves no answer behind there.
    void answer(std::string& reply) override {
        answers_.push_back(reply);
        reply.clear();
        asked_ = true;
    }

  private:
    LineQuestion question_;
    std::vector<std::string>& answers_;
    bool asked_ = false;
};

// Joins a PC, a line that asks one question and the prompt under test. The members are all
// constructed before the constructor's body runs, so the line can be given a reference to the
// answers.
struct Asked {
    explicit Asked(LineQuestion q) {
        serial_attach(pc, std::make_unique<AskingLine>(std::move(q), answers), "test", nullptr);
        // The prompt takes up the question through the PC, so the line has to be attached first.
        prompt.follow(pc);
    }
    Pc pc;
    std::vector<std::string> answers;
    LinePrompt prompt;
};

// Nothing is put between the lines, so a word that was cut at a line's end can be found whole
// again.
std::string run_together(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l;
    return out;
}

TEST(LinePrompt, AQuestionIsWrappedWithoutLosingAnyOfIt) {
    // 113 characters, longer than any width tried below, so the path has to be cut each time.
    const std::string path = "/home/" + std::string(90, 'p') + "/.ssh/known_hosts";
    const std::string fingerprint = "SHA256:40VELAUHuE2KduxUqaJStodHMNqlGPZwUxFMoGNrEWU";
    const std::string text = "The host key of 127.0.0.1:2222 is not known: ssh-ed25519 " +
                             fingerprint + ". Accept it and add it to " + path + "?";
    for (std::size_t width : {72u, 40u, 32u}) {
        Asked a({LineQuestion::YesNo, text});
        std::vector<std::string> lines = a.prompt.lines(width);
        ASSERT_FALSE(lines.empty());
        for (const std::string& l : lines) EXPECT_LE(l.size(), width) << l;
        std::string all = run_together(lines);
        EXPECT_NE(all.find(path + "?"), std::string::npos) << all;
        // The fingerprint stays on one line wherever a line can hold it.
        bool whole = false;
        for (const std::string& l : lines)
            whole = whole || l.find(fingerprint) != std::string::npos;
        // The fingerprint has 50 characters and the full stop after it makes 51: it must be whole
        // at width 72 and cut at 40 and 32.
        EXPECT_EQ(whole, width >= fingerprint.size() + 1) << width;
        EXPECT_NE(all.find(fingerprint.substr(0, 20)), std::string::npos);
    }
    // A host's prompt over several lines, with a control character: words of one text.
    Asked a({LineQuestion::Secret, "Verification code\r\nfor test:\x07"});
    // The carriage return and line feed together become one blank, and the control character shows
    // as a question mark.
    EXPECT_EQ(a.prompt.lines(72)[0], "Verification code for test:?");
}

TEST(LinePrompt, KeysAndPastesMakeTheAnswer) {
    struct Case {
        const char* what;
        LineQuestion::Kind kind;
        // The PC is passed along because an answer goes to the line attached to it.
        std::function<void(LinePrompt&, Pc&)> keys;
        std::vector<std::string> answers; // what the line received
        bool still_asked;
    };
    const std::string long_text(300, 'x');
    const Case cases[] = {
        {"y", LineQuestion::YesNo, [](LinePrompt& p, Pc& pc) { p.text(pc, "y"); }, {"y"}, false},
        {"Y", LineQuestion::YesNo, [](LinePrompt& p, Pc& pc) { p.text(pc, "Y"); }, {"y"}, false},
        {"other letters wait",
         LineQuestion::YesNo,
         [](LinePrompt& p, Pc& pc) { p.text(pc, "q"); },
         {},
         true},
        {"Enter is no",
         LineQuestion::YesNo,
         [](LinePrompt& p, Pc& pc) { p.enter(pc); },
         {"n"},
         false},
        {"Esc is no",
         LineQuestion::YesNo,
         [](LinePrompt& p, Pc& pc) { p.escape(pc); },
         {"n"},
         false},
        {"no paste",
         LineQuestion::YesNo,
         [](LinePrompt& p, Pc& pc) { p.paste(pc, "y\n"); },
         {},
         true},
        {"typed, erased, sent",
         LineQuestion::Secret,
         [](LinePrompt& p, Pc& pc) {
             // Five bytes but four characters. The first backspace takes the s and the second the
             // é, leaving "pa"; the tab typed next is not kept, so "ss" completes "pass".
             p.text(pc, "pa\xc3\xa9s");
             p.backspace();
             p.backspace(); // the whole of the two-byte character
             p.text(pc, "\tss");
             p.enter(pc);
         },
         {"pass"},
         false},
        {"empty", LineQuestion::Secret, [](LinePrompt& p, Pc& pc) { p.enter(pc); }, {""}, false},
        {"a paste's first line, sent at its end",
         LineQuestion::Secret,
         [](LinePrompt& p, Pc& pc) {
             p.text(pc, "ab");
             // The paste adds to what was typed: "ab" and "cd" are sent at the line end without
             // Enter, and the text after it is dropped.
             p.paste(pc, "cd\r\nnot this");
         },
         {"abcd"},
         false},
        {"a paste without a line end waits for Enter",
         LineQuestion::Secret,
         [](LinePrompt& p, Pc& pc) { p.paste(pc, "cd"); },
         {},
         true},
        {"Esc answers nothing",
         LineQuestion::Secret,
         [](LinePrompt& p, Pc& pc) {
             p.text(pc, "abc");
             p.escape(pc);
         },
         {},
         false},
        {"at most 255 bytes",
         LineQuestion::Secret,
         [&](LinePrompt& p, Pc& pc) {
             // Of the 300 characters the first 255 are kept and 45 ignored; Enter still sends what
             // was kept.
             p.text(pc, long_text);
             p.enter(pc);
         },
         {std::string(255, 'x')},
         false},
    };
    // Each case gets its own PC and line, since an AskingLine asks only once.
    for (const Case& c : cases) {
        Asked a({c.kind, "Question?"});
        ASSERT_TRUE(a.prompt.active()) << c.what;
        c.keys(a.prompt, a.pc);
        EXPECT_EQ(a.answers, c.answers) << c.what;
        // An empty list of answers can mean that the prompt still waits or that Esc ended it; this
        // check tells the two apart.
        EXPECT_EQ(a.prompt.active(), c.still_asked) << c.what;
    }
    // Esc at a secret ends the login: the line is hung up.
    Asked a({LineQuestion::Secret, "Password:"});
    a.prompt.escape(a.pc);
    // Esc at a secret sends no reply, not even an empty one; the line is detached and the status
    // records the hang-up.
    EXPECT_EQ(a.pc.serial.line, nullptr);
    EXPECT_TRUE(a.pc.serial.status.hung_up);
}
} // namespace
