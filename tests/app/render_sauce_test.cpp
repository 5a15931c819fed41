// Files that end in a SAUCE record, through the real `glyphex render` and `glyphex FILE`: the
// record is left out of what plays, its fields go into the PNG's text chunks, the GIF's
// comment and the HTML page, `render --info` prints them, and a record that lies about itself
// is no record: the file plays whole, with a note.
#include "support/image_files.h"
#include "support/test_pc.h"
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {
// The 20 bytes of art that the records are attached to: 0x7D clears the Atari screen and 0x9B ends
// a line. It holds no zero byte, which would cut the string short when it is built from a literal.
// It ends in 0x9B, so a record that gets played starts on a new row.
const std::string ART = "\x7D"
                        "READY\x9B"
                        "\xC9nverse \x11\x12\x12\x05\x9B";

// Cuts text that is too long and fills short text with spaces, so the result is exactly width
// bytes and the fields after it keep their offsets: padded("x", 64) is the x and 63 spaces.
std::string padded(const std::string& text, std::size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}
// Low byte first, as SAUCE stores its numbers: le(40, 2) gives 0x28 0x00. Ask for at most 4 bytes,
// since v has 32 bits to shift.
std::string le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
}

// The defaults describe ART truthfully, without comments; a test changes the one or two members it
// is about. The version goes into the record unpadded, so it must stay two bytes long.
struct Record {
    std::string version = "00";
    std::string title = "Harbour Lights", author = "Ann O'Dell", group = "Ink & Co",
                date = "19961231";
    uint32_t file_size = uint32_t(ART.size());
    std::vector<std::string> comments;
    int comment_count = -1; // -1: the number of comments
    bool eof_byte = true;
};

// The 0x1A, the comment block and the 128-byte record.
std::string sauce(const Record& r) {
    // The fields have no separators, so their order and widths are the format. This part takes 5 +
    // 2 + 35 + 20 + 20 + 8 + 4 = 94 bytes, and the lines below add 34 to reach 128.
    std::string rec = "SAUCE" + r.version + padded(r.title, 35) + padded(r.author, 20) +
                      padded(r.group, 20) + padded(r.date, 8) + le(r.file_size, 4);
    rec += '\x01'; // character art
    // Appended as a char: the literal "\x00" would be taken as an empty C string and add nothing,
    // moving all that follows by a byte.
    rec += '\x00';
    rec += le(40, 2) + le(24, 2) + le(0, 2) + le(0, 2);
    // One byte, so a count can go up to 255. It is set apart from the comments themselves, which
    // lets a test claim more lines than the block holds.
    rec += char(r.comment_count < 0 ? int(r.comments.size()) : r.comment_count);
    rec += '\x00';
    rec += std::string(22, '\0');
    std::string block;
    // The block follows the comments given, not the count claimed: 5 bytes of id and 64 for each
    // line, so two comments make 133 bytes.
    if (!r.comments.empty()) {
        block = "COMNT";
        for (const std::string& c : r.comments) block += padded(c, 64);
    }
    return (r.eof_byte ? "\x1A" : "") + block + rec;
}

ChildResult render(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {GLYPHEX_BINARY, "render"});
    return run_program(args, "", dir.path);
}

// A file that can't be opened reads as an empty string, so check that the render succeeded before
// taking an empty or equal result as proof.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The tEXt chunks of a PNG as "Keyword=value" lines.
std::string png_text(const std::string& png) {
    std::string out;
    // Starts after the 8-byte signature. A chunk is a 4-byte big-endian length, a 4-byte type, the
    // data and a 4-byte CRC, which is not checked here. "Title", a zero byte and "Harbour Lights"
    // are 20 bytes of data, so the next chunk is 32 bytes on. Lines come out in the order of the
    // chunks, and the tests compare that order too.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        uint32_t n = uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                     uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
        if (png.compare(at + 4, 4, "tEXt") == 0) {
            std::string body = png.substr(at + 8, n);
            std::size_t nul = body.find('\0');
            out += body.substr(0, nul) + "=" + body.substr(nul + 1) + "\n";
        }
        at += 12 + n;
    }
    return out;
}

TEST(RenderSauce, ARecordIsLeftOutAndItsFieldsGoIntoEveryFormat) {
    TempDir dir;
    Record r;
    r.comments = {"drawn for the harbour board", "second line"};
    write_file(dir.file("plain.atr"), ART);
    write_file(dir.file("art.atr"), ART + sauce(r));
    for (const char* ext : {"png", "gif", "html", "txt"}) {
        SCOPED_TRACE(ext);
        for (const char* in : {"plain.atr", "art.atr"}) {
            ChildResult c = render(dir, {in, "-o", std::string(in) + "." + ext});
            ASSERT_EQ(c.status, 0) << c.err;
            EXPECT_EQ(c.err.find("SAUCE"), std::string::npos) << c.err;
        }
    }
    // The same screen with or without the record.
    EXPECT_EQ(read_png_file(dir.file("art.atr.png")), read_png_file(dir.file("plain.atr.png")));
    GifFrames with = read_gif_file(dir.file("art.atr.gif")),
              without = read_gif_file(dir.file("plain.atr.gif"));
    ASSERT_TRUE(with.error.empty()) << with.error;
    EXPECT_EQ(with.frames, without.frames);
    EXPECT_EQ(read_file(dir.file("art.atr.txt")), read_file(dir.file("plain.atr.txt")));
    // The fields, and nothing of them without a record.
    EXPECT_EQ(png_text(read_file(dir.file("art.atr.png"))),
              "Title=Harbour Lights\nAuthor=Ann O'Dell\nGroup=Ink & Co\nDate=1996-12-31\n"
              "Comment=drawn for the harbour board\nComment=second line\n");
    EXPECT_EQ(png_text(read_file(dir.file("plain.atr.png"))), "");
    std::string gif = read_file(dir.file("art.atr.gif"));
    // A GIF keeps its comment uncompressed, so the text can be sought in the raw bytes. It is cut
    // into blocks of at most 255 bytes with a length byte before each; these 41 bytes would not be
    // found if such a byte fell among them.
    EXPECT_NE(gif.find("Title: Harbour Lights\nAuthor: Ann O'Dell\n"), std::string::npos);
    std::string html = read_file(dir.file("art.atr.html"));
    EXPECT_NE(html.find("<title>Harbour Lights</title>"), std::string::npos) << html.substr(0, 400);
    EXPECT_NE(html.find("<meta name=\"author\" content=\"Ann O'Dell\">"), std::string::npos);
    // The ampersand of the group's name has to arrive escaped.
    EXPECT_NE(html.find("<dd>Ink &amp; Co</dd>"), std::string::npos);
    EXPECT_EQ(read_file(dir.file("plain.atr.html")).find("caption\">"), std::string::npos);
}

TEST(RenderSauce, DrawPlaysTheFileWhole) {
    TempDir dir;
    write_file(dir.file("plain.atr"), ART);
    write_file(dir.file("art.atr"), ART + sauce(Record{}));
    ASSERT_EQ(render(dir, {"plain.atr", "-o", "plain.txt"}).status, 0);
    ChildResult c = render(dir, {"--sauce", "draw", "art.atr", "-o", "art.txt"});
    ASSERT_EQ(c.status, 0) << c.err;
    std::string drawn = read_file(dir.file("art.txt"));
    EXPECT_NE(drawn, read_file(dir.file("plain.txt")));
    // Id, version and title lie side by side in the record, and their 21 characters fit on one
    // 40-column row, so they can be sought as one string.
    EXPECT_NE(drawn.find("SAUCE00Harbour Lights"), std::string::npos) << drawn;
}

TEST(RenderSauce, InfoPrintsTheFields) {
    TempDir dir;
    Record r;
    r.comments = {"one comment"};
    write_file(dir.file("art.atr"), ART + sauce(r));
    write_file(dir.file("plain.atr"), ART);
    ChildResult c = render(dir, {"--info", "art.atr"});
    ASSERT_EQ(c.status, 0) << c.err;
    // The numbers are those sauce() writes: type 1 and 0, then 40, 24, 0 and 0. A change there
    // must be made here too.
    EXPECT_EQ(c.out, "Title: Harbour Lights\nAuthor: Ann O'Dell\nGroup: Ink & Co\n"
                     "Date: 1996-12-31\nFile size: " +
                         std::to_string(ART.size()) +
                         "\nData type: 1\nFile type: 0\nTInfo1: 40\nTInfo2: 24\nTInfo3: 0\n"
                         "TInfo4: 0\nFlags: 0\nTInfoS: \nComment: one comment\n");
    EXPECT_FALSE(std::ifstream(dir.file("art.atr.png")).good()); // nothing written
    c = render(dir, {"--info", "plain.atr"});
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.err.find("plain.atr: no SAUCE record"), std::string::npos) << c.err;
}

// A refused record is no failure: the render still exits with 0, and the note on standard error
// gives the reason. Each case spoils one thing, so that its note can be told from the others.
TEST(RenderSauce, ADamagedRecordIsDrawnAsBytesWithANote) {
    struct Case {
        const char* what;
        Record r;
        const char* note;
    };
    std::vector<Case> cases;
    {
        Record r;
        r.file_size = 100000;
        cases.push_back({"a size larger than the file", r, "says the art is 100000 bytes"});
    }
    {
        Record r;
        // There is no block at all here: 200 lines would need 12,805 bytes, and the whole file has
        // 149.
        r.comment_count = 200;
        cases.push_back({"comments that do not fit", r, "200 comment lines, more than"});
    }
    {
        Record r;
        r.comments = {"x"};
        // The block has one line, 69 bytes with its id, where two lines would take 133.
        r.comment_count = 2;
        cases.push_back({"a count past its block", r, "counts 2 comment lines"});
    }
    {
        Record r;
        r.version = "9Z";
        cases.push_back({"a bad id", r, "unknown version"});
    }
    {
        Record r;
        r.eof_byte = false;
        cases.push_back({"no end-of-file byte", r, "no end-of-file byte"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("art.atr"), ART + sauce(c.r));
        ChildResult r = render(dir, {"art.atr", "-o", "art.txt"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("art.atr: its SAUCE record"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
        // Just the id is sought, as one of the cases has another version after it.
        EXPECT_NE(read_file(dir.file("art.txt")).find("SAUCE"), std::string::npos);
        ChildResult png = render(dir, {"art.atr", "-o", "art.png"});
        ASSERT_EQ(png.status, 0) << png.err;
        // A record that was refused must not supply fields either, even where its title and author
        // are readable.
        EXPECT_EQ(png_text(read_file(dir.file("art.png"))), "");
    }
}

// glyphex FILE: the headless front end's snapshot of the file with its record equals that of
// the art alone, and the view still says when it has played to its end.
TEST(RenderSauce, AFileToViewPlaysWithoutItsRecord) {
    TempDir dir;
    write_file(dir.file("plain.atr"), ART);
    write_file(dir.file("art.atr"), ART + sauce(Record{}));
    for (const char* in : {"plain.atr", "art.atr"}) {
        // The PNG is taken before F10 brings up the menu, so the pictures compared below show the
        // played file alone. Both passes write menu.txt, so it has to be read within the loop.
        ChildResult c = run_glyphex_script(dir,
                                           "idle 400\nsnapshot png " + std::string(in) +
                                               ".png\nkey F10\nsnapshot text menu.txt\n"
                                               "key Alt-F10\n",
                                           {in});
        ASSERT_EQ(c.status, 0) << c.err;
        EXPECT_NE(c.err.find(std::string(in) + " has played to its end"), std::string::npos)
            << c.err;
        // The menu names the dump by the file's own name, as the configuration would keep it.
        EXPECT_NE(read_file(dir.file("menu.txt")).find(in), std::string::npos)
            << read_file(dir.file("menu.txt"));
    }
    EXPECT_EQ(read_png_file(dir.file("art.atr.png")), read_png_file(dir.file("plain.atr.png")));
    // The counterpart to the equality above: with the record played, the same snapshot differs, so
    // the two pictures are not equal merely because a record would leave no mark on the screen.
    ChildResult whole =
        run_glyphex_script(dir, "idle 400\nsnapshot png whole.png\nkey F10\nkey Alt-F10\n",
                           {"--sauce", "draw", "art.atr"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_NE(read_png_file(dir.file("whole.png")), read_png_file(dir.file("plain.atr.png")));
}
} // namespace
