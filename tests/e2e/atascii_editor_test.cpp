// The editor's script commands on the real program: click, pick, drag with copy, cut,
// paste-block, fill and flip, undo and redo, each made of keys the ATASCII loop takes, seen
// through snapshots, the capture and the screen file.
#include "e2e/atascii_e2e.h"
#include "fonts/fonts.h"
#include "frontends/common/editor.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// How a cell code looks: its glyph, every pixel exchanged for bit 7. Two codes whose glyphs
// have the same shape look the same (the reader gives the lower code).
uint64_t look(uint8_t code) {
    uint64_t v = 0;
    for (int y = 0; y < 8; ++y) v = (v << 8) | atari_font[(code & 0x7F) * 8 + y];
    return code & 0x80 ? ~v : v;
}
uint8_t cell(const std::vector<std::string>& rows, int col, int row) {
    return uint8_t(rows.at(std::size_t(row)).at(std::size_t(col)));
}

TEST(AtasciiEditor, ClickMovesTheCursorByCursorKeysOnly) {
    struct Case {
        const char* name;
        const char* before; // keys before the click, which leave the cursor on row 0
        int from_col;
        int col, row;
        bool cursor_shown; // after the typed X
        bool inverse;
    };
    const Case cases[] = {
        {"from home", "", 0, 10, 5, true, false},
        {"the shorter way round", "", 0, 39, 23, true, false},
        {"from text with the cursor after it", "type Hello\n", 5, 2, 0, true, false},
        {"with the block cursor off", "key F3\n", 0, 7, 12, false, false},
        {"with inverse on", "key F2\n", 0, 20, 20, true, true},
        {"over hearts onto a heart", "key Alt-2 Alt-2 Alt-2 Alt-2\n", 4, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        E2eRun r;
        // The capture is on for the click alone.
        r.run("key c\nline cap.dat\nline 0\n" + std::string(ENTER_ATASCII) + c.before +
              "snapshot vram before.vram\nkey Alt-F6\nclick " + std::to_string(c.col) + " " +
              std::to_string(c.row) +
              "\nkey Alt-F6\ntype X\nsnapshot vram typed.vram\n"
              "key F10 Alt-F10\n");
        auto before = atascii_rows(r.file("before.vram"));
        auto typed = atascii_rows(r.file("typed.vram"));
        ASSERT_EQ(typed.size(), 25u);
        EXPECT_EQ(cell(typed, c.col, c.row), c.inverse ? 'X' | 0x80 : 'X');
        int next_col = (c.col + 1) % 40, next_row = c.col == 39 ? c.row + 1 : c.row;
        if (next_row < 24) {
            uint8_t under = cell(before, next_col, next_row);
            if (under == 0) under = ' '; // the cursor on a heart shows an inverse blank
            EXPECT_EQ(look(cell(typed, next_col, next_row)),
                      look(c.cursor_shown ? uint8_t(under ^ 0x80) : under));
        }
        // Nothing else changed but the cell where the cursor was shown.
        for (int row = 0; row < 24; ++row)
            for (int col = 0; col < 40; ++col) {
                if ((col == c.col && row == c.row) || (col == next_col && row == next_row))
                    continue;
                uint8_t was = cell(before, col, row), now = cell(typed, col, row);
                if (look(was) != look(now)) {
                    EXPECT_EQ(look(uint8_t(was ^ 0x80)), look(now)) << col << "," << row;
                }
            }
        // What the screen was given meanwhile: cursor moves only.
        std::string cap = r.file("cap.dat");
        EXPECT_FALSE(cap.empty());
        EXPECT_EQ(cap.find_first_not_of("\x1C\x1D\x1E\x1F"), std::string::npos) << cap;
        // Each way the shorter one round the screen, and one step off and back to find the
        // cursor at most.
        int rows = std::min(c.row, 24 - c.row);
        int cols = std::min(std::abs(c.col - c.from_col), 40 - std::abs(c.col - c.from_col));
        EXPECT_LE(cap.size(), std::size_t(rows + cols + 2));
    }
}

TEST(AtasciiEditor, PickTypesEveryTypeableCodeWhateverTheToggleAndCursor) {
    // Each code at its own cell: codes 0..239 on rows 0..5, the rest on rows 8..; the codes no
    // key draws are left out (a script refuses them).
    struct Case {
        const char* name;
        const char* before;
        bool inverse;
    };
    const Case cases[] = {{"inverse off", "", false},
                          {"inverse on", "key F2\n", true},
                          {"cursor off", "key F3\n", false}};
    std::string script;
    std::vector<int> codes;
    for (int code = 0; code < 256; ++code) {
        if (!editor_glyph_name(uint8_t(code)).typeable) continue;
        int col = code % 40, row = code / 40 + (code >= 240 ? 2 : 0);
        script += "click " + std::to_string(col) + " " + std::to_string(row) + "\npick " +
                  std::to_string(code) + "\n";
        codes.push_back(code);
    }
    EXPECT_EQ(codes.size(), 241u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        E2eRun r;
        r.run(std::string(ENTER_ATASCII) + c.before + script +
              "click 0 20\ntype a\nsnapshot vram s.vram\nkey F10 Alt-F10\n");
        auto rows = atascii_rows(r.file("s.vram"));
        ASSERT_EQ(rows.size(), 25u);
        for (int code : codes) {
            int col = code % 40, row = code / 40 + (code >= 240 ? 2 : 0);
            EXPECT_EQ(look(cell(rows, col, row)), look(uint8_t(code))) << "code " << code;
        }
        // The toggle is as it was: a typed letter is inverse only when it was on.
        EXPECT_EQ(cell(rows, 0, 20), c.inverse ? 'a' | 0x80 : 'a');
    }
}

TEST(AtasciiEditor, UndoGivesBackTheFirstFrameAndRedoTheLast) {
    struct Case {
        int keys, steps;
    };
    const char* keys[] = {"a",     "B", "Alt-A", "Right", "Down", "F2",       "c",
                          "Enter", "}", "Alt-2", "Tab",   "Up",   "Backspace"};
    for (Case c : {Case{20, 20}, Case{1005, 1000}}) {
        SCOPED_TRACE(c.keys);
        std::string typed;
        for (int i = 0; i < c.keys; ++i) {
            typed += std::string("key ") + keys[i % std::size(keys)] + "\n";
            if (i == c.keys - c.steps - 1) typed += "snapshot vram first.vram\n";
        }
        if (c.keys == c.steps) typed = "snapshot vram first.vram\n" + typed;
        E2eRun r;
        r.run(std::string(ENTER_ATASCII) + typed + "snapshot vram last.vram\nundo " +
              std::to_string(c.steps) + "\nsnapshot vram undone.vram\nredo " +
              std::to_string(c.steps) + "\nsnapshot vram redone.vram\nkey F10 Alt-F10\n");
        ASSERT_FALSE(r.file("first.vram") == r.file("last.vram"));
        EXPECT_TRUE(r.file("undone.vram") == r.file("first.vram"));
        EXPECT_TRUE(r.file("redone.vram") == r.file("last.vram"));
    }
}

TEST(AtasciiEditor, UndoStepsBackOverAWholeActionAndANewKeyEndsRedo) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) +
          "type abc\nsnapshot vram before.vram\ndrag 0 0 2 0\ncopy\nclick 5 5\n"
          "snapshot vram clicked.vram\npaste-block\nsnapshot vram pasted.vram\nundo\n"
          "snapshot vram undone.vram\ntype z\nredo 5\nundo 2\nsnapshot vram back.vram\n"
          "key F2\ntype x\nundo 2\ntype y\nsnapshot vram typed.vram\nkey F10 Alt-F10\n");
    EXPECT_TRUE(r.file("undone.vram") == r.file("clicked.vram"));
    EXPECT_FALSE(r.file("pasted.vram") == r.file("clicked.vram"));
    // After z nothing is left to redo. Two steps back: z and the click (a copy changes nothing
    // on the screen and makes no step).
    EXPECT_NE(r.result.err.find("redid 0 of 5 steps"), std::string::npos) << r.result.err;
    EXPECT_TRUE(r.file("back.vram") == r.file("before.vram"));
    // The program's state came back with the picture: the cursor after abc, inverse off.
    auto rows = atascii_rows(r.file("typed.vram"));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], row_of(std::string("abcy") + CURSOR));
}

TEST(AtasciiEditor, BlocksAreCopiedCutFilledAndFlipped) {
    // A 5x3 block of text, graphics and inverse cells at (2,1).
    const std::string draw = "click 2 1\ntype (Ab<[\nclick 2 2\nkey Alt-A Alt-F Alt-C Alt-E "
                             "Alt-H\nclick 2 3\nkey F2\ntype pqXbd\nkey F2\n";
    const std::vector<std::string> block = {"(Ab<[", "\x01\x06\x03\x05\x08",
                                            "\xF0\xF1\xD8\xE2\xE4"};
    auto flipped = [](const std::string& s) {
        std::string out;
        for (auto it = s.rbegin(); it != s.rend(); ++it) out += char(editor_mirror(uint8_t(*it)));
        return out;
    };
    struct Case {
        const char* name;
        const char* commands;
        int col, row;                   // where the block is looked for afterwards
        std::vector<std::string> cells; // the block there
        bool source_blank;              // the source was cut
    };
    const Case cases[] = {
        {"copy and paste", "drag 2 1 6 3\ncopy\nclick 20 10\npaste-block\n", 20, 10, block, false},
        {"cut and paste", "drag 6 3 2 1\ncut\nclick 30 15\npaste-block\n", 30, 15, block, true},
        {"fill",
         "drag 2 1 6 3\nfill 0x94\n",
         2,
         1,
         {"\x94\x94\x94\x94\x94", "\x94\x94\x94\x94\x94", "\x94\x94\x94\x94\x94"},
         false},
        {"flip",
         "drag 2 1 6 3\nflip\n",
         2,
         1,
         {flipped(block[0]), flipped(block[1]), flipped(block[2])},
         false},
        {"paste clipped at the edge",
         "drag 2 1 6 3\ncopy\nclick 37 22\npaste-block\n",
         37,
         22,
         {"(Ab", "\x01\x06\x03"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        E2eRun r;
        r.run(std::string(ENTER_ATASCII) + draw + "snapshot vram drawn.vram\n" + c.commands +
              "click 0 20\nsnapshot vram s.vram\nkey F10 Alt-F10\n");
        auto drawn = atascii_rows(r.file("drawn.vram"));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(cell(drawn, 2 + x, 1 + y), uint8_t(block[y][x])) << x << "," << y;
        auto rows = atascii_rows(r.file("s.vram"));
        for (std::size_t y = 0; y < c.cells.size(); ++y)
            for (std::size_t x = 0; x < c.cells[y].size(); ++x)
                EXPECT_EQ(look(cell(rows, c.col + int(x), c.row + int(y))),
                          look(uint8_t(c.cells[y][x])))
                    << x << "," << y;
        if (c.source_blank) {
            for (int y = 0; y < 3; ++y) EXPECT_EQ(rows[std::size_t(1 + y)], row_of("")) << y;
        }
    }
}

TEST(AtasciiEditor, AScreenSavedAfterEditingEqualsOneTypedByHand) {
    E2eRun edited, by_hand;
    edited.run(std::string(ENTER_ATASCII) +
               "click 3 2\npick 0x11\npick 0x12\npick 0x12\ndrag 3 2 5 2\ncopy\nclick 3 4\n"
               "paste-block\nflip\ndrag 10 3 12 5\nfill 0xA0\nclick 0 7\nkey F4\n"
               "key F10 Alt-F10\n");
    // The same cells typed by hand (the flipped row: the corner mirrored, the order reversed),
    // the cursor left at (0,7).
    by_hand.run(std::string(ENTER_ATASCII) +
                "key Down Down Right Right Right Alt-R Alt-R Alt-E\n"
                "key Down Down Left Left Left Alt-Q Alt-R Alt-R\n"
                "key Up Right Right Right Right F2 Space Space Space\n"
                "key Down Left Left Left Space Space Space\n"
                "key Down Left Left Left Space Space Space F2\n"
                "key Down Down Left Left Left Left Left Left Left Left Left Left Left Left Left\n"
                "key F4\nkey F10 Alt-F10\n");
    std::string a = edited.file("screen.dat"), b = by_hand.file("screen.dat");
    ASSERT_EQ(a.size(), 1025u);
    EXPECT_EQ(a.substr(2 * 41, 41), row_of("   \x12\x12\x05") + "\x9B");
    EXPECT_EQ(a, b);
}

TEST(AtasciiEditor, ScriptsWithABadEditorCommandStopWithTheirLine) {
    struct Case {
        const char* lines; // the last is the bad one, line 3 or 4 of the script
        const char* message;
    };
    const Case cases[] = {
        {"click 40 0", "click COL ROW"},
        {"click 0 24", "click COL ROW"},
        {"pick 256", "pick CODE"},
        {"pick 0x1C", "cannot be typed"},
        {"drag 0 0 1 1\nfill 0x9B", "cannot be typed"},
        {"undo 0", "undo [N]"},
        {"drag 1 2 3", "drag COL ROW COL ROW"},
        {"copy", "needs a selection"},
        {"paste-block", "clipboard is empty"},
        {"flip now", "flip takes nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        E2eRun r;
        r.result = run_glyphex_script(r.dir, std::string(ENTER_ATASCII) + c.lines + "\n");
        EXPECT_EQ(r.result.status, 2);
        std::string line = std::strchr(c.lines, '\n') ? "script line 4" : "script line 3";
        EXPECT_NE(r.result.err.find(line), std::string::npos) << r.result.err;
        EXPECT_NE(r.result.err.find(c.message), std::string::npos) << r.result.err;
    }
    // In the menu the editor refuses to type.
    E2eRun menu;
    menu.result = run_glyphex_script(menu.dir, "click 1 1\n");
    EXPECT_EQ(menu.result.status, 2);
    EXPECT_NE(menu.result.err.find("Atari screen"), std::string::npos) << menu.result.err;
}
} // namespace
