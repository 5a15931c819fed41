// The picture of the ATASCII loop in the README is what its script makes: the script is run (with
// its files moved into a temporary folder) and the picture compared pixel for pixel.
#include "e2e/atascii_e2e.h"
#include "support/image_files.h"

namespace {
std::vector<uint8_t> png_pixels(const std::string& path, unsigned& width, unsigned& height) {
    RgbImage image = read_png_file(path);
    width = image.width;
    height = image.height;
    return image.rgb;
}

// Every occurrence, in the commands and in the comments.
void replace(std::string& text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    for (; at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

TEST(AtasciiLoopDocs, ThePictureIsWhatTheScriptMakes) {
    const std::string source = GLYPHEX_SOURCE_DIR;
    std::string script = read_file(source + "/docs/examples/atascii-loop.script");
    ASSERT_FALSE(script.empty());
    replace(script, "docs/atascii-loop.png", "loop.png");
    replace(script, "docs/examples/atascii-loop.dump", source + "/docs/examples/atascii-loop.dump");
    replace(script, "/tmp/glyphex-atascii-loop.cap", "loop.cap");
    E2eRun r;
    r.run(script);
    unsigned w = 0, h = 0, dw = 0, dh = 0;
    std::vector<uint8_t> made = png_pixels(r.dir.file("loop.png"), w, h);
    std::vector<uint8_t> documented = png_pixels(source + "/docs/atascii-loop.png", dw, dh);
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 200u);
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    EXPECT_TRUE(made == documented) << "run the script again to bring the picture up to date";
    // The capture holds the dump and the typed text, as the screen shows them (translation 0).
    std::string dump = read_file(source + "/docs/examples/atascii-loop.dump");
    std::string typed = "READY\x9BMade with \xC7\xCC\xD9\xD0\xC8\xC5\xD8";
    EXPECT_EQ(r.file("loop.cap"), dump + typed);
}
} // namespace
