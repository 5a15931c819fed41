// The picture and the animation in the README are what `glyphex render` makes of the example
// file: rendered again here and compared frame for frame.
#include "support/image_files.h"
#include "support/test_pc.h"
#include <gtest/gtest.h>

namespace {
TEST(RenderDocs, TheReadmePictureAndAnimationAreWhatRenderMakes) {
    const std::string source = GLYPHEX_SOURCE_DIR;
    TempDir dir;
    write_file(dir.file("demo.atr"), read_file(source + "/docs/examples/render-demo.atr"));
    // The commands the README gives.
    ChildResult png =
        run_program({GLYPHEX_BINARY, "render", "demo.atr", "-o", "demo.png"}, "", dir.path);
    ASSERT_EQ(png.status, 0) << png.err;
    ChildResult gif =
        run_program({GLYPHEX_BINARY, "render", "demo.atr", "-o", "demo.gif"}, "", dir.path);
    ASSERT_EQ(gif.status, 0) << gif.err;
    RgbImage picture = read_png_file(dir.file("demo.png"));
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 461u);
    EXPECT_TRUE(picture == read_png_file(source + "/docs/render-demo.png"));
    GifFrames made = read_gif_file(dir.file("demo.gif")),
              shown = read_gif_file(source + "/docs/render-demo.gif");
    ASSERT_TRUE(made.error.empty() && shown.error.empty()) << made.error << shown.error;
    EXPECT_TRUE(made.frames == shown.frames);
    EXPECT_EQ(made.delays_cs, shown.delays_cs);
    ASSERT_FALSE(made.frames.empty());
    EXPECT_TRUE(made.frames.back() == picture);
}
} // namespace
