/*
 * Shows a list of lines in an SDL window of its own and returns the index of the one picked by
 * keyboard, or -1. Each redraw rebuilds the whole picture in a pixel buffer with the 8x16 font,
 * then sends it through a streaming texture to the window. The event loop changes only the marked
 * row and the digits typed so far, and the next redraw shows both.
 */
#include "frontends/sdl/board_list.h"
#include "fonts/fonts.h"
#include "frontends/sdl/quiet_stderr.h"
#include <SDL.h>
#include <algorithm>
#include <cstring>

namespace {
constexpr int CELL_W = 8, CELL_H = 16, SCALE = 2, COLUMNS = 72, MARGIN = 1;
constexpr uint32_t PAPER = 0xFF000000, INK = 0xFFAAAAAA, MARKED_PAPER = 0xFFAAAAAA,
                   MARKED_INK = 0xFF000000, TITLE_INK = 0xFFFFFFFF;

// One row of text in the PC's 8x16 font into the pixels, at text row r.
void draw_row(std::vector<uint32_t>& px, int width, int r, const std::string& text, uint32_t ink,
              uint32_t paper) {
    for (int c = 0; c < COLUMNS; ++c) {
        // Text past 72 characters is cut and short text padded with blanks, so a marked row's
        // paper spans all columns. The unsigned cast keeps bytes above 127 from becoming negative
        // font indexes.
        uint8_t ch = c < int(text.size()) ? uint8_t(text[std::size_t(c)]) : ' ';
        for (int y = 0; y < CELL_H; ++y) {
            uint8_t bits = pc_font_8x16[ch * CELL_H + y];
            for (int x = 0; x < CELL_W; ++x)
                px[std::size_t((r * CELL_H + y) * width + (c + MARGIN) * CELL_W + x)] =
                    (bits & (0x80 >> x)) ? ink : paper;
        }
    }
}
} // namespace

// A result of -1 with unavailable false means that nothing was chosen: Escape, a closed window or
// an empty list. With unavailable true no list could be shown, and SDL has been shut down again.
int sdl_choose(const std::string& title, const std::vector<std::string>& lines, bool& unavailable) {
    unavailable = false;
    int started = 0;
    {
        // The inner block ends quiet's life as soon as SDL_Init returns.
        QuietStderr quiet;
        started = SDL_Init(SDL_INIT_VIDEO);
    }
    const char* driver = started == 0 ? SDL_GetCurrentVideoDriver() : nullptr;
    // These two drivers start without error but put nothing on a display, so nobody could answer.
    if (started != 0 || !driver || std::strcmp(driver, "offscreen") == 0 ||
        std::strcmp(driver, "dummy") == 0) {
        unavailable = true;
        SDL_Quit();
        return -1;
    }
    const int rows = int(lines.size()) + 4; // title, blank, the lines, blank, the keys
    const int width = (COLUMNS + 2 * MARGIN) * CELL_W, height = (rows + 1) * CELL_H;
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width * SCALE, height * SCALE, 0);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, width, height)
                                    : nullptr;
    if (!texture) {
        unavailable = true;
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return -1;
    }
    std::vector<uint32_t> px(std::size_t(width * height), PAPER);
    int marked = 0, chosen = -1;
    std::string typed; // a number being typed
    // An empty list skips the loop, which also keeps the modulo by n below from dividing by zero.
    bool done = lines.empty();
    auto draw = [&] {
        std::fill(px.begin(), px.end(), PAPER);
        draw_row(px, width, 0, title, TITLE_INK, PAPER);
        for (int i = 0; i < int(lines.size()); ++i)
            draw_row(px, width, i + 2, lines[std::size_t(i)], i == marked ? MARKED_INK : INK,
                     i == marked ? MARKED_PAPER : PAPER);
        draw_row(px, width, rows - 1,
                 "Up, Down or a number; Enter calls" + (typed.empty() ? "" : " " + typed) +
                     ", Esc calls none",
                 INK, PAPER);
        SDL_UpdateTexture(texture, nullptr, px.data(), width * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    };
    draw();
    while (!done) {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 500)) {
            draw(); // a window manager's expose without an event SDL reports
            continue;
        }
        if (e.type == SDL_QUIT) break;
        if (e.type == SDL_WINDOWEVENT) {
            draw();
            continue;
        }
        if (e.type != SDL_KEYDOWN) continue;
        SDL_Keycode k = e.key.keysym.sym;
        int n = int(lines.size());
        if (k == SDLK_ESCAPE) break;
        if (k == SDLK_UP || k == SDLK_DOWN) {
            // Adding n - 1 steps up without going negative: with 5 lines, Up from 0 gives (0 + 4)
            // % 5 = 4, the last.
            marked = (marked + (k == SDLK_UP ? n - 1 : 1)) % n;
            typed.clear();
        } else if (k >= SDLK_0 && k <= SDLK_9 && typed.size() < 4) {
            // At most four digits are kept, so stoi cannot overflow. With 30 lines, 1 then 2 marks
            // index 0, then index 11; a further 3 makes 123, which leaves the mark there.
            typed += char('0' + (k - SDLK_0));
            int number = std::stoi(typed);
            if (number >= 1 && number <= n) marked = number - 1;
        } else if (k == SDLK_BACKSPACE && !typed.empty()) {
            typed.pop_back();
        } else if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
            chosen = marked;
            done = true;
        }
        draw();
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_PumpEvents();
    // SDL stays up for the window that may follow: quitting it would unload the libraries it
    // opened for the display and the call's own window would load them again.
    return chosen;
}
