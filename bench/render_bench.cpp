// A frame of the renderer (the 80-column text screen and mode 4) against a memcpy of the
// picture it makes: the renderer may cost at most RENDER_BOUND memcpys of its own output.
#include "bench_reporter.h"
#include "pc/render.h"
#include "pc/video_bios.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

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

void render_frames(benchmark::State& state, const VideoAdapter& v) {
    Picture picture;
    render_adapter(v, BlinkPhase{}, picture);
    bool phase = false;
    for (auto _ : state) {
        render_adapter(v, BlinkPhase{phase, phase}, picture);
        phase = !phase;
        benchmark::DoNotOptimize(picture.pixels.data());
    }
}

void copy_frames(benchmark::State& state, const VideoAdapter& v) {
    Picture picture;
    render_adapter(v, BlinkPhase{}, picture);
    std::vector<uint32_t> copy(picture.pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), picture.pixels.data(), picture.pixels.size() * 4);
        benchmark::ClobberMemory();
    }
}

void BM_RenderText(benchmark::State& state) {
    render_frames(state, text_screen());
}
void BM_CopyTextPicture(benchmark::State& state) {
    copy_frames(state, text_screen());
}
void BM_RenderMode4(benchmark::State& state) {
    render_frames(state, mode4_screen());
}
void BM_CopyMode4Picture(benchmark::State& state) {
    copy_frames(state, mode4_screen());
}
BENCHMARK(BM_RenderText);
BENCHMARK(BM_CopyTextPicture);
BENCHMARK(BM_RenderMode4);
BENCHMARK(BM_CopyMode4Picture);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int status = 0;
    auto& t = reporter.ns_per_iteration;
    const std::pair<const char*, const char*> pairs[] = {{"BM_RenderText", "BM_CopyTextPicture"},
                                                         {"BM_RenderMode4", "BM_CopyMode4Picture"}};
    for (auto [render, copy] : pairs) {
        if (!t.count(render) || !t.count(copy)) continue;
        double ratio = t[render] / t[copy];
        std::printf("%s / %s: %.2f (bound %.0f)\n", render, copy, ratio, RENDER_BOUND);
        if (ratio > RENDER_BOUND) {
            std::printf("FAIL: %s is slower than its bound\n", render);
            status = 1;
        }
    }
    benchmark::Shutdown();
    return status;
}
