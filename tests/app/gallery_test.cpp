// `glyphex gallery` on a real folder: every link of the site resolves to a file of it, the
// pages hold the pieces' SAUCE fields and no script, a second run renders nothing again, and
// headless Chromium, opening the index from disk, shows each thumbnail as its PNG is.
#include "support/host.h"
#include "support/image_files.h"
#include "support/test_pc.h"
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a missing page shows up in the caller's searches for expected text.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program runs inside the temporary folder, so relative arguments such as "art" and "site/"
// are resolved there.
ChildResult gallery(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {GLYPHEX_BINARY, "gallery"});
    return run_program(args, "", dir.path);
}

// A SAUCE record titled `title` for art of `size` bytes, after its end-of-file byte.
std::string sauce(const std::string& title, std::size_t size) {
    // The fields so far fill 7 + 35 + 40 + 8 = 90 bytes. A title may have at most 35 characters: a
    // longer one would wrap the unsigned padding count and make the string constructor throw.
    std::string r =
        "SAUCE00" + title + std::string(35 - title.size(), ' ') + std::string(40, ' ') + "20240101";
    // The size goes in low byte first: 300 becomes 2C 01 00 00. That brings the record to 94
    // bytes, and zeros then fill it to 128.
    for (int i = 0; i < 4; ++i) r += char((size >> (8 * i)) & 0xFF);
    r += std::string(128 - r.size(), '\0');
    return "\x1A" + r;
}

// Three pieces: one with a SAUCE title and a name that needs escaping in a link, one in a
// sub-folder, one long enough to animate.
void make_pieces(const TempDir& dir) {
    fs::create_directories(dir.file("art/old school"));
    std::string titled = "\x7D"
                         "TITLED\x9B\x11\x12\x12\x05";
    // The record is given the length of the art alone, without the end-of-file byte and the record
    // itself. In the name, "#" would start a fragment if a link held it unescaped.
    write_file(dir.file("art/a&b #1.atr"), titled + sauce("Harbour Lights", titled.size()));
    write_file(dir.file("art/old school/plain.atr"), "\x7D"
                                                     "PLAIN\x9B\x11\x05");
    std::string longer = "\x7D";
    for (int i = 0; i < 200; ++i) longer += "FRAME " + std::to_string(i) + "\x9B";
    write_file(dir.file("art/long.atr"), longer);
}

std::string unescaped(const std::string& link) {
    std::string out;
    for (std::size_t i = 0; i < link.size(); ++i) {
        // Two characters must follow the "%"; otherwise it is copied as it stands.
        // "a%26b%20%231.atr" becomes "a&b #1.atr". HTML entities are left alone, so a link written
        // with "&amp;" would name no existing file and fail the test.
        if (link[i] == '%' && i + 2 < link.size()) {
            out += char(std::stoi(link.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += link[i];
        }
    }
    return out;
}

// Every href="..." and src="..." of a page.
std::vector<std::string> references(const std::string& html) {
    std::vector<std::string> out;
    for (const char* attribute : {"href=\"", "src=\""})
        for (std::size_t at = html.find(attribute); at != std::string::npos;
             at = html.find(attribute, at + 1)) {
            // The value runs from after the opening quote to the next quote. The search then
            // resumes one character past the last match, so repeated links are returned again.
            std::size_t start = at + std::strlen(attribute), end = html.find('"', start);
            out.push_back(html.substr(start, end - start));
        }
    return out;
}

TEST(Gallery, EveryLinkResolvesAndASecondRunRendersNothing) {
    TempDir dir;
    make_pieces(dir);
    ChildResult r = gallery(dir, {"art", "-o", "site/"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("glyphex gallery: 3 pieces"), std::string::npos) << r.err;
    std::size_t pages = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.file("site"))) {
        if (e.path().extension() != ".html") continue;
        ++pages;
        std::string html = read_file(e.path().string());
        EXPECT_EQ(html.find("<script"), std::string::npos) << e.path();
        for (const std::string& target : references(html)) {
            // A colon would mean a scheme such as http: or file:, so this holds the pages to links
            // within the site.
            EXPECT_EQ(target.find(':'), std::string::npos) << e.path() << ": " << target;
            // The empty test comes first so that target[0] is read only when there is a character.
            // A leading "/" must stop the test here, because joining an absolute path below would
            // discard the page's folder.
            ASSERT_FALSE(target.empty() || target[0] == '/') << e.path() << ": " << target;
            // Links are relative to the page that holds them: "long.atr.gif" in
            // site/pieces/long.atr.html means site/pieces/long.atr.gif.
            EXPECT_TRUE(fs::is_regular_file(e.path().parent_path() / unescaped(target)))
                << e.path() << ": " << target;
        }
    }
    EXPECT_EQ(pages, 4u); // the index and a page a piece
    std::string index = read_file(dir.file("site/index.html"));
    // The SAUCE title stands in for the file name; the piece without a record is listed by its
    // path below art.
    EXPECT_NE(index.find("<span>Harbour Lights</span>"), std::string::npos) << index;
    EXPECT_NE(index.find("<span>old school/plain.atr</span>"), std::string::npos) << index;
    std::string titled = read_file(dir.file("site/pieces/a&b #1.atr.html"));
    // The date comes from the "20240101" that sauce() writes.
    EXPECT_NE(titled.find("<dt>Date</dt><dd>2024-01-01</dd>"), std::string::npos) << titled;
    EXPECT_EQ(titled.find(".gif"), std::string::npos); // a still
    EXPECT_NE(read_file(dir.file("site/pieces/long.atr.html")).find("src=\"long.atr.gif\""),
              std::string::npos);

    // Taken before the second run, so that an equal time afterwards shows the index was not
    // written again.
    auto page_time = fs::last_write_time(dir.file("site/index.html"));
    ChildResult again = gallery(dir, {"art", "-o", "site/"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("1 of"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("0 of 3 inputs written, 3 up to date"), std::string::npos)
        << again.err;
    EXPECT_EQ(fs::last_write_time(dir.file("site/index.html")), page_time);
}

TEST(Gallery, ChromiumShowsTheThumbnails) {
    std::string chromium = find_in_path("chromium");
    ASSERT_FALSE(chromium.empty()) << "chromium is not installed (tools/deps.sh test installs it)";
    TempDir dir;
    make_pieces(dir);
    ASSERT_EQ(gallery(dir, {"art", "-o", "site/"}).status, 0);
    // HOME and the profile lie in the temporary folder, and the resolver rule makes host names
    // fail, so the page has to come from disk alone. Scale factor 1 and the sRGB profile keep
    // screenshot pixels equal to the PNG's, which the exact comparison below depends on.
    std::vector<std::string> argv = {"/usr/bin/env",
                                     "HOME=" + dir.path,
                                     chromium,
                                     "--headless",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + dir.file("profile"),
                                     "--host-resolver-rules=MAP * ~NOTFOUND",
                                     "--no-proxy-server",
                                     "--force-device-scale-factor=1",
                                     "--force-color-profile=srgb",
                                     "--hide-scrollbars",
                                     "--window-size=1200,900",
                                     "--screenshot=" + dir.file("shot.png"),
                                     "file://" + dir.file("site/index.html")};
    // Chromium refuses to start as root with its sandbox on. Index 4 is just after "--headless";
    // the option has to follow the program's path at index 2, or env would take it as its own.
    if (geteuid() == 0) argv.insert(argv.begin() + 4, "--no-sandbox");
    ChildResult c = run_program(argv, "", dir.path);
    ASSERT_EQ(c.status, 0) << c.err;
    RgbImage shot = read_png_file(dir.file("shot.png"));
    // Each thumbnail, found by its rows of pixels, whole somewhere in the screenshot.
    for (const char* thumb : {"a&b #1.atr.png", "long.atr.png", "old school/plain.atr.png"}) {
        RgbImage t = read_png_file(dir.file(std::string("site/thumbs/") + thumb));
        ASSERT_EQ(t.width, 320u) << thumb;
        bool found = false;
        // Adding the height, rather than subtracting it from the screenshot's, keeps the unsigned
        // arithmetic from wrapping when a thumbnail is taller than the screenshot; the loop then
        // simply does not run.
        for (unsigned y = 0; !found && y + t.height <= shot.height; ++y)
            for (unsigned x = 0; !found && x + t.width <= shot.width; ++x) {
                // Compares every third pixel of every seventh row, 107 samples in a row of 320,
                // and the first mismatch ends both loops. This keeps trying each position
                // affordable.
                bool same = true;
                for (unsigned ty = 0; same && ty < t.height; ty += 7)
                    for (unsigned tx = 0; same && tx < t.width; tx += 3)
                        same = shot.at(x + tx, y + ty) == t.at(tx, ty);
                found = same;
            }
        EXPECT_TRUE(found) << thumb << " is not in the screenshot";
    }
}
} // namespace
