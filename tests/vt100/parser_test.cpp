// The escape parser: pending wrap, controls, sequences cut short, VT52 addressing, the scroll
// below the region, the replies as they show, and the capture of every byte.
#include "core/capture.h"
#include "pc/dos.h"
#include "vt100/state.h"
#include "vt100/vt_screen.h"
#include <gtest/gtest.h>

namespace {

// Checks how the parser carries state from one byte to the next: a pending wrap, an unfinished
// sequence, its parameters and the modes. Bytes go in through feed(), and the result is read from
// the cells, the cursor or the capture file. What a byte does depends on the state it meets, so
// the order within each string is part of the case. String literals are split where a letter or
// digit after a \x escape would be read as part of it.
const std::string ESC = "\x1b";
// Exactly one full row, the shortest text that triggers the automatic wrap from column 0.
const std::string X80(80, 'x');

TEST(VtParser, PlainTextAdvancesTheCursor) {
    VtScreen s;
    s.feed("Hello");
    EXPECT_EQ(s.line(0), "Hello");
    EXPECT_EQ(s.attr_at(0, 0), 0x07);
    EXPECT_EQ(s.cursor(), "0,5");
    EXPECT_EQ(s.console_cursor(), "0,5");
}

struct AfterWrap {
    const char* bytes;
    const char* where_z_lands;
};

TEST(VtParser, BytesAfterAnAutomaticWrapMakeOneLineBreak) {
    // The cursor is already at 1,0 after the 80th character. The wrap then absorbs CRs and one LF,
    // so a host that ends a full line with CR LF gets no blank row. In "\r\n\r\nZ" the first pair
    // is absorbed and the second moves to row 2.
    const AfterWrap cases[] = {
        {"Z", "1,0"},         {"\r\nZ", "1,0"}, {"\nZ", "1,0"}, {"\rZ", "1,0"},
        {"\r\r\nZ", "1,0"},   {"\n\nZ", "2,0"}, // only the first LF is taken by the wrap
        {"\r\n\r\nZ", "2,0"},
    };
    for (const AfterWrap& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        VtScreen s;
        s.feed(X80);
        EXPECT_EQ(s.cursor(), "1,0");
        EXPECT_EQ(s.console_cursor(), "1,0");
        s.feed(c.bytes);
        // Just the first digit is read, which is enough while the expected rows stay below 10; Z
        // is looked for in column 0.
        int row = c.where_z_lands[0] - '0';
        EXPECT_EQ(s.char_at(row, 0), 'Z');
        EXPECT_EQ(s.line(0), X80);
        if (row == 2) {
            EXPECT_EQ(s.line(1), "");
        }
    }
}

TEST(VtParser, WrapOnTheRegionsLastRowScrollsOnlyWithTheNextShownByte) {
    VtScreen s;
    // The full last row must not cost the top row yet. The scroll waits for Z, which then pushes
    // the x row up to 22 and "top" off the screen.
    s.feed("top" + ESC + "[24H" + X80);
    EXPECT_EQ(s.line(23), X80);
    EXPECT_EQ(s.line(0), "top");
    s.feed("\r\n"); // taken by the wrap: no scroll yet
    EXPECT_EQ(s.line(0), "top");
    s.feed("Z");
    EXPECT_EQ(s.line(22), X80);
    EXPECT_EQ(s.line(23), "Z");
    EXPECT_EQ(s.line(0), "");
    EXPECT_EQ(s.cursor(), "23,1");
}

TEST(VtParser, AutoWrapOffOverwritesTheLastColumn) {
    VtScreen s;
    // The dashes fill columns 0 to 78; a, b and c are each written to column 79, and the last one
    // stays.
    s.feed(ESC + "[?7l" + std::string(79, '-') + "abc");
    EXPECT_EQ(s.line(0), std::string(79, '-') + "c");
    EXPECT_EQ(s.line(1), "");
    EXPECT_EQ(s.cursor(), "0,79");
    EXPECT_EQ(s.console_cursor(), "0,79");
}

TEST(VtParser, HorizontalTabStopsAtTheNextStopOrTheMargin) {
    VtScreen s;
    // The default stops are at 7 and 15. A leaves the cursor at column 8, so the second tab goes
    // to 15.
    s.feed("\tA\tB");
    EXPECT_EQ(s.char_at(0, 7), 'A');
    EXPECT_EQ(s.char_at(0, 15), 'B');
    s.feed(ESC + "[3g\r\t");
    EXPECT_EQ(s.cursor(), "0,79");
    s.feed("\t");
    EXPECT_EQ(s.cursor(), "0,79");
    EXPECT_EQ(s.console_cursor(), "0,79");
}

TEST(VtParser, BackspaceStopsAtColumnZeroAndWorksInsideASequence) {
    VtScreen s;
    s.feed("\b");
    EXPECT_EQ(s.cursor(), "0,0");
    // The backspace acts at once, column 5 to 4, without disturbing the number being collected.
    // The digits 1 and 2 still join to 12, so the cursor goes from row 15 to row 3.
    s.feed(ESC + "[16;6H" + ESC + "[1\b2A");
    EXPECT_EQ(s.cursor(), "3,4");
    EXPECT_EQ(s.console_cursor(), "3,4");
    s.feed(ESC + "[1\b2A"); // twelve up, stopped at row 0
    EXPECT_EQ(s.cursor(), "0,3");
    s.feed("ab\b");
    EXPECT_EQ(s.line(0), "   ab"); // nothing erased
    EXPECT_EQ(s.cursor(), "0,4");
}

TEST(VtParser, EscapeEscapeStillBeginsTheSequence) {
    VtScreen s;
    s.fill_rows();
    // Straight after an ESC, a second ESC simply starts again; once the [ has been read, it ends
    // the sequence instead, as the next test shows.
    s.feed(ESC + ESC + "[2J");
    for (int r = 0; r < 24; ++r) EXPECT_EQ(s.line(r), "") << r;
}

TEST(VtParser, AnEscapeInsideASequenceEndsItAndBeginsNothing) {
    VtScreen s;
    // The ESC is used up closing the open sequence, so [2J is plain text. Replies fed back in the
    // middle of a request show as text for the same reason.
    s.feed("ab" + ESC + "[1" + ESC + "[2J");
    EXPECT_EQ(s.line(0), "ab[2J");
}

TEST(VtParser, CancelAndSubstituteAbandonASequence) {
    for (char cancel : {'\x18', '\x1a'}) {
        VtScreen s;
        s.feed(ESC + "[5" + cancel + "A");
        EXPECT_EQ(s.line(0), "A"); // the sequence is gone; the A is text
        s.feed(std::string(1, cancel));
        EXPECT_EQ(s.char_at(0, 1), uint8_t(cancel)); // shown as a glyph in the ground state
        EXPECT_EQ(s.cursor(), "0,2");
    }
}

TEST(VtParser, AnUnknownFinalEndsTheSequenceAndIsShown) {
    VtScreen s;
    // Three sequences end on a byte they do not know: x, Q and 0x01. Each is dropped with its
    // parameters, and the ending byte is shown.
    s.feed(ESC + "[2x" + ESC + "Q" + ESC + "[5;5" + "\x01");
    EXPECT_EQ(s.line(0), "xQ\x01");
}

TEST(VtParser, CarriageReturnInsideASequenceEndsItAndReturns) {
    VtScreen s;
    s.feed("abc" + ESC + "[2\rZ");
    EXPECT_EQ(s.line(0), "Zbc");
}

TEST(VtParser, DeleteIsIgnoredEverywhere) {
    VtScreen s;
    // The 0x7F between the [ and the 2 leaves the sequence intact: from column 1 it moves two
    // right, and b lands in column 3.
    s.feed("a\x7f" + ESC + "[\x7f" + "2C" + "b");
    EXPECT_EQ(s.line(0), "a  b");
}

TEST(VtParser, CharacterSetDesignatorsAreConsumedAndShiftsShown) {
    VtScreen s;
    s.feed(ESC + "(B" + ESC + ")0" + "a\x0e\x0f");
    EXPECT_EQ(s.line(0), "a\x0e\x0f");
}

TEST(VtParser, BellRingsAndShowsNothing) {
    VtScreen s;
    s.feed("a\x07");
    EXPECT_EQ(s.pc.beeps, 1u);
    EXPECT_EQ(s.line(0), "a");
    EXPECT_EQ(s.console_cursor(), "0,1");
}

struct Vt52Address {
    std::string coordinates;
    const char* cursor;
};

TEST(VtParser, Vt52CursorAddress) {
    // Each coordinate is the byte less 32, cut to the screen: 37 gives row 5, 42 column 10, and
    // 126 would be 94, so it stops at 23 and 79. Bytes under 32 give 0, so a control byte here is
    // a coordinate, not a command.
    const Vt52Address cases[] = {
        {"\x25\x2a", "5,10"},  // 37 and 42
        {"\x20\x20", "0,0"},   // 32: row and column 0
        {"\x1f\x1f", "0,0"},   // 31 as well
        {"\x05\x2a", "0,10"},  // below 31: the first row
        {ESC + "\x21", "0,1"}, // ESC counts as a coordinate
        {"\x7e\x7e", "23,79"}, // beyond the screen: clamped
    };
    for (const Vt52Address& c : cases) {
        SCOPED_TRACE(c.cursor);
        VtScreen s;
        // ESC Y is taken without leaving ANSI mode. Starting at 11,11 keeps an ignored address
        // from passing as 0,0, and the k marks the addressed cell, since showing it moves the
        // cursor on.
        s.feed(ESC + "[12;12H" + ESC + "Y" + c.coordinates + "k");
        std::string cur = c.cursor;
        // stoi stops at the comma, so the first call reads the row alone.
        int row = std::stoi(cur), col = std::stoi(cur.substr(cur.find(',') + 1));
        EXPECT_EQ(s.char_at(row, col), 'k');
    }
}

TEST(VtParser, NewLineModeMakesCarriageReturnStartANewRow) {
    VtScreen s;
    s.feed(ESC + "[20h" + "one\rtwo");
    EXPECT_EQ(s.line(0), "one");
    EXPECT_EQ(s.line(1), "two");
    s.feed(ESC + "[24H" + "last\r");
    EXPECT_EQ(s.line(22), "last");
    EXPECT_EQ(s.cursor(), "23,0");
    EXPECT_EQ(s.line(0), "two"); // scrolled up one line
    s.feed(ESC + "[20l" + "x\ry");
    EXPECT_EQ(s.line(23), "y");
}

TEST(VtParser, ABytesShownBelowTheRegionScrollsTheRegionFirst) {
    VtScreen s;
    s.fill_rows();
    // The cursor is in row 19, below region rows 5 to 10. The region scrolls up and Z is shown in
    // its last row, keeping column 2.
    s.feed(ESC + "[6;11r" + ESC + "[20;3H" + "Z");
    EXPECT_EQ(s.line(19), std::string(80, 't')); // below the region: untouched
    EXPECT_EQ(s.line(4), std::string(80, 'e'));
    EXPECT_EQ(s.line(5), std::string(80, 'g')); // rows 6..10 moved up to 5..9
    EXPECT_EQ(s.line(9), std::string(80, 'k'));
    EXPECT_EQ(s.line(10), "  Z");
    EXPECT_EQ(s.cursor(), "10,3");
}

TEST(VtParser, LineFeedScrollsOnlyTheRegion) {
    VtScreen s;
    s.fill_rows();
    s.feed(ESC + "[3;5r" + ESC + "[5;1H\n");
    EXPECT_EQ(s.line(1), std::string(80, 'b'));
    EXPECT_EQ(s.line(2), std::string(80, 'd'));
    EXPECT_EQ(s.line(3), std::string(80, 'e'));
    EXPECT_EQ(s.line(4), "");
    EXPECT_EQ(s.line(5), std::string(80, 'f'));
    EXPECT_EQ(s.cursor(), "4,0");
}

struct Reply {
    std::string request;
    const char* shown;
};

TEST(VtParser, RepliesEndTheAskingSequenceAndShowAsText) {
    const Reply cases[] = {
        {ESC + "[6n", "[5;10R"}, {ESC + "[5n", "[0n"},
        {ESC + "[c", "[?1;0c"},  {ESC + "[?1;2c", "[?1;0c"},
        {ESC + "Z", "/Z"},       {ESC + "[?2l" + ESC + "Z", "/Z"}, // identify in VT52 mode too
        {ESC + "[7n", ""},
    };
    for (const Reply& c : cases) {
        SCOPED_TRACE(c.shown);
        VtScreen s;
        // The request is made at 4,9, so a reply shows after nine blanks and without its ESC,
        // which closed the request. ESC [7n asks for nothing known and gets no reply.
        s.feed(ESC + "[5;10H" + c.request);
        std::string shown = c.shown;
        EXPECT_EQ(s.line(4), shown.empty() ? "" : std::string(9, ' ') + shown);
        EXPECT_EQ(s.g.vt.parser_state, VT_GROUND);
    }
}

TEST(VtParser, CaptureReceivesEveryByteFedAndTheReply) {
    TempDir dir;
    VtScreen s;
    s.g.run.capture = dos_fopen(s.pc, dir.file("cap.dat").c_str(), "ab");
    ASSERT_NE(s.g.run.capture, nullptr);
    s.g.run.capture_on = 1;
    // The DEL and the CANs are recorded although they show nothing or only cancel. The reply
    // appears right after the n that caused it, ahead of the bytes that follow in the stream.
    s.feed(ESC + "[3;4H" + ESC + "[6n\x7f\x18" + ESC + "[\x18");
    fflush(s.g.run.capture);
    EXPECT_EQ(read_file(dir.file("cap.dat")),
              ESC + "[3;4H" + ESC + "[6n" + ESC + "[3;4R\x7f\x18" + ESC + "[\x18");
    s.g.run.capture_on = 0;
    s.feed("more");
    fflush(s.g.run.capture);
    // 6 + 4 + 6 + 2 + 3 bytes: the position, the request, the reply, the DEL and CAN, and the
    // cancelled sequence. Nothing of "more" is added.
    EXPECT_EQ(read_file(dir.file("cap.dat")).size(), 21u);
}

TEST(VtParser, ParametersBeyondTheSixthAreDropped) {
    VtScreen s;
    s.feed(ESC + "[1;2;3;4;5;6;7m" + "a");
    EXPECT_EQ(s.attr_at(0, 0), 0x89); // bold, underline, blink; the seventh (7) is not seen
    // The flood of separators must not write past the six slots, and the sequences after it must
    // still parse as usual.
    s.feed(ESC + "[" + std::string(40000, ';') + "7m" + "b");
    EXPECT_EQ(s.attr_at(0, 1), 0x07);
    s.feed(ESC + "[3;4H" + "c");
    EXPECT_EQ(s.char_at(2, 3), 'c');
}

TEST(VtParser, AParameterThatWrapsPast32767StaysOnTheScreen) {
    VtScreen s;
    // 40000 less 65536 is -25536, and 70000 less 65536 is 4464. As a count, the negative value
    // acts as 1, so row 11 becomes row 10.
    s.feed(ESC + "[12;12H" + ESC + "[40000;40000H" + "a");
    EXPECT_EQ(s.char_at(0, 0), 'a');     // wrapped to a negative value: the first row and column
    s.feed(ESC + "[70000;70000H" + "b"); // wrapped to 4464: clamped
    EXPECT_EQ(s.char_at(23, 79), 'b');
    s.feed(ESC + "[12;12H" + ESC + "[40000A");
    EXPECT_EQ(s.cursor(), "10,11"); // a negative count moves once
}

TEST(VtParser, ParametersLeftOutReadAsZeroAfterASequenceWasCutShort) {
    VtScreen s;
    s.feed(ESC + "[1;7;5");
    // vt_reset returns the parser to the ground state but leaves the stored parameters. If the old
    // 7 and 5 leaked into the next sequence, a would be reversed and blinking instead of
    // underlined.
    vt_reset(s.g); // as Alt-F4 or a new run of the loop does in the middle of a sequence
    s.feed(ESC + "[4m" + "a");
    EXPECT_EQ(s.attr_at(0, 0), 0x01);
}

} // namespace
