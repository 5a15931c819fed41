// The window's title names the art of a file being viewed from its SAUCE record: the real
// glyphex FILE in a window on a private X server, its title read back with xdotool.
#include "frontends/sdl_suite.h"
#include <gtest/gtest.h>

namespace {
class SdlTitle : public XServerSuite {};

std::string window_name(const XServer& x, unsigned long window) {
    std::string out = run_program({"/usr/bin/env", "DISPLAY=" + x.name(), find_in_path("xdotool"),
                                   "getwindowname", std::to_string(window)},
                                  "")
                          .out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// A SAUCE record of those fields (each padded to its width) for art of `size` bytes, after
// its end-of-file byte.
std::string sauce(const std::string& title, const std::string& author, const std::string& group,
                  const std::string& date, std::size_t size) {
    auto padded = [](const std::string& s, std::size_t n) {
        return s + std::string(n - s.size(), ' ');
    };
    std::string r =
        "SAUCE00" + padded(title, 35) + padded(author, 20) + padded(group, 20) + padded(date, 8);
    for (int i = 0; i < 4; ++i) r += char((size >> (8 * i)) & 0xFF);
    r += std::string(128 - r.size(), '\0');
    return "\x1A" + r;
}

TEST_F(SdlTitle, AFileViewedNamesItsArtInTheTitle) {
    // The VT100 screen, whose text the window's picture is read for: once the art's first
    // line shows, the program has opened the file.
    const std::string art = "FIRST LINE\r\n" + std::string(400, '.') + "\r\n";
    struct Case {
        const char* name;
        std::string file;
        const char* title;
    } cases[] = {
        {"all the fields", art + sauce("Harbour Lights", "Ann", "Crew", "19940502", art.size()),
         "GLYPHEX - Harbour Lights by Ann / Crew, 1994-05-02"},
        {"no title: the file's name", art + sauce("", "Ann", "", "", 0),
         "GLYPHEX - art.ans by Ann"},
        {"no record", art, "GLYPHEX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.file("art.ans"), c.file);
        WindowSession w(*server_, dir, {}, {"--ascii", "art.ans"});
        ASSERT_TRUE(w.ok()) << w.stderr_text();
        ASSERT_TRUE(w.wait_for_text("FIRST LINE", 80)) << w.stderr_text();
        // The title, once a notice that may stand in it (the file played to its end) is gone.
        std::string title;
        auto start = Clock::now();
        while ((title = window_name(*server_, w.window())) != c.title && seconds_since(start) < 30)
            pause_ms(50);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(w.close_and_wait(), 0) << w.stderr_text();
    }
}
} // namespace
