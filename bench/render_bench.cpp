// A frame of the renderer (the 80-column text screen and mode 4) against a memcpy of the
// picture it makes: the renderer may cost at most RENDER_BOUND memcpys of its own output. Each
// cost is the processor time of a frame in a batch, in alternating pairs (paired.h).
#include "paired.h"
#include "pc/render.h"
#include "pc/video_bios.h"
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr double RENDER_BOUND = 12.0;

// A screen full of varied characters and attributes, blinking ones among them.
VideoAdapter text_screen() {
    Pc pc;
    bios_set_mode(pc, 3);
    std::mt19937 random(7);
    for (int i = 0; i < 80 * 25; ++i) {
        pc.video.memory[2 * i] = uint8_t(random());
        pc.video.memory[2 * i + 1] = uint8_t(random());
    }
    return pc.video;
}

VideoAdapter mode4_screen() {
    Pc pc;
    bios_set_mode(pc, 4);
    std::mt19937 random(9);
    for (std::size_t i = 0; i < VIDEO_MEMORY_SIZE; ++i) pc.video.memory[i] = uint8_t(random());
    return pc.video;
}

// Frames of the screen, the blink phase changing at each.
std::function<double()> render_frames(const VideoAdapter& v) {
    auto picture = std::make_shared<Picture>();
    render_adapter(v, BlinkPhase{}, *picture);
    auto phase = std::make_shared<bool>(false);
    return paired::per_iteration([v, picture, phase](std::size_t n) {
        for (; n > 0; --n) {
            render_adapter(v, BlinkPhase{*phase, *phase}, *picture);
            *phase = !*phase;
            paired::keep(picture->pixels.data());
        }
    });
}

// Copies of the picture that the screen makes.
std::function<double()> copy_frames(const VideoAdapter& v) {
    auto picture = std::make_shared<Picture>();
    render_adapter(v, BlinkPhase{}, *picture);
    auto copy = std::make_shared<std::vector<uint32_t>>(picture->pixels.size());
    return paired::per_iteration([picture, copy](std::size_t n) {
        for (; n > 0; --n) {
            std::memcpy(copy->data(), picture->pixels.data(), picture->pixels.size() * 4);
            paired::clobber();
        }
    });
}
} // namespace

int main() {
    bool ok = true;
    const std::pair<const char*, VideoAdapter> screens[] = {{"80x25 text", text_screen()},
                                                            {"mode 4", mode4_screen()}};
    for (const auto& [name, screen] : screens) {
        const paired::Result r =
            paired::compare({std::string("a frame of the renderer, ") + name,
                             paired::Bound::at_most(RENDER_BOUND),
                             {5, 21},
                             "ns"},
                            paired::Ratio::Cost, {"render_adapter", render_frames(screen)},
                            {"a memcpy of its picture", copy_frames(screen)});
        ok = ok && r.held;
    }
    return ok ? 0 : 1;
}
