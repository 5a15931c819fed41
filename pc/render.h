#pragma once
// Turns the adapter into the RGB picture that a CGA monitor shows: the 16 CGA colours, the
// text modes with the PC 8x8 font (640x200 for 80 columns, 320x200 for 40), blink and the
// cursor, mode 4 at 320x200 with its palettes, intensity and background, mode 6 at 640x200.
// The one renderer that snapshots, the window and the terminal share.
#include "pc/adapter.h"
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB, row-major from the top
};

// Which half of the blink cycles is showing. The CGA blinks the cursor every 8 frames and
// blinking characters every 16 (at 60 frames a second: 3.75 Hz and 1.875 Hz).
struct BlinkPhase {
    bool characters_on = true;
    bool cursor_on = true;
};
constexpr int CGA_CURSOR_BLINK_FRAMES = 8;
constexpr int CGA_CHAR_BLINK_FRAMES = 16;
constexpr double CGA_FRAME_RATE = 59.92;
BlinkPhase blink_phase_at(double seconds);

// The colours mode 4 (the ATASCII screen) is shown in: the CGA's, or the Atari's default light
// characters on blue (index 0 the blue background, 3 the characters, 1 the status bar).
enum class Mode4Colors { Cga, Atari };

uint32_t cga_rgb(int color);                // colour 0..15
uint32_t border_rgb(const VideoAdapter& v); // overscan colour from the colour-select register
// The same in the chosen colours: the Atari's border is black around its blue screen.
uint32_t border_rgb(const VideoAdapter& v, Mode4Colors colors);
// The 2-bit colour index of mode 4 to its CGA colour 0..15 under the current colour select.
int mode4_color(const VideoAdapter& v, int index);
// The RGB colour of mode 4 colour index 0..3, in the chosen colours.
uint32_t mode4_rgb(const VideoAdapter& v, int index, Mode4Colors colors);

void render_adapter(const VideoAdapter& v, BlinkPhase phase, Picture& out,
                    Mode4Colors colors = Mode4Colors::Cga);

// Write a picture as a PNG: indexed colour (a palette of its colours, 1 to 8 bits a pixel),
// or 8-bit RGB for a picture of more than 256 colours; false with a message on failure.
bool write_png(const std::string& path, const Picture& picture, std::string* error);
// The same into an open stream, left open (name is for the message), with text chunks of
// (keyword, UTF-8 value).
using PngTextFields = std::vector<std::pair<std::string, std::string>>;
bool write_png_stream(std::FILE* file, const std::string& name, const Picture& picture,
                      std::string* error, const PngTextFields& text = {});

// A picture already in its palette's indices, its rows packed as a PNG holds them: `bits` an
// index (the fewest that the palette needs: 1, 2, 4 or 8), the first pixel in the top bits.
// Rows may share their bytes. With the palette in the order its colours first appear, the file
// is the one write_png_stream makes of the same picture in colours.
struct PackedPicture {
    int width = 0;
    int height = 0;
    int bits = 8;
    std::vector<uint32_t> palette;    // 0xRRGGBB, each colour once
    std::vector<const uint8_t*> rows; // height of them
};
bool write_png_packed_stream(std::FILE* file, const std::string& name, const PackedPicture& picture,
                             std::string* error, const PngTextFields& text = {});
