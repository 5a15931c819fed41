// `glyphex render` of a 1 MiB ATASCII file to PNG and to GIF (a frame every 40 bytes, the
// default), beside the headless route to the same picture (the menu's dump, then a snapshot).
// Prints the times and exits non-zero when a bound is missed: the PNG may take at most 1.5
// times the processor time of the headless run; the GIF at most the headless run plus twice
// what giflib alone takes to compress the frames it holds (the reference: the GIF is read back
// and each of its frames encoded again, timed around giflib's calls only). Compression is most
// of a GIF's cost, so the bound is on what GLYPHEX adds to it. The GIF's pair runs a second
// time only when the first misses the bound.
//
// Run by hand: build-dir/bench/render_command_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gif_lib.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
constexpr std::size_t FILE_SIZE = 1u << 20;
// The headless run and the PNG take a tenth of a second each, where a moment's load on a virtual
// machine weighs much: they run in turns, three rounds and then more, one at a time, until the
// PNG's bound holds or nine rounds have run; each keeps its best.
constexpr int ROUNDS = 3, MAX_ROUNDS = 9;

struct Timing {
    double cpu = 1e30, wall = 1e30; // the best of the rounds
};

bool run(const std::vector<std::string>& argv, const std::string& cwd, Timing& t) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        execv(args[0], args.data());
        _exit(127);
    }
    int ws = 0;
    struct rusage usage {};
    wait4(pid, &ws, 0, &usage);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (cpu < t.cpu) t.cpu = cpu;
    if (wall < t.wall) t.wall = wall;
    return WIFEXITED(ws) && WEXITSTATUS(ws) == 0;
}

double process_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The processor time giflib takes to encode again every frame of the GIF at `in` (with its
// rectangle and the file's colour map) into `out`; -1 when the file cannot be read.
double giflib_encode_seconds(const std::string& in, const std::string& out, int& frames) {
    int code = 0;
    GifFileType* src = DGifOpenFileName(in.c_str(), &code);
    if (!src) return -1;
    GifFileType* dst = EGifOpenFileName(out.c_str(), false, &code);
    double spent = 0;
    bool ok = dst != nullptr;
    if (ok) {
        double start = process_seconds();
        ok = EGifPutScreenDesc(dst, src->SWidth, src->SHeight, src->SColorResolution, 0,
                               src->SColorMap) != GIF_ERROR;
        spent += process_seconds() - start;
    }
    std::vector<GifPixelType> pixels;
    frames = 0;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    while (ok && DGifGetRecordType(src, &type) != GIF_ERROR && type != TERMINATE_RECORD_TYPE) {
        if (type == EXTENSION_RECORD_TYPE) {
            int ext_code = 0;
            GifByteType* ext = nullptr;
            ok = DGifGetExtension(src, &ext_code, &ext) != GIF_ERROR;
            while (ok && ext) ok = DGifGetExtensionNext(src, &ext) != GIF_ERROR;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(src) == GIF_ERROR) break;
        const GifImageDesc& d = src->Image;
        pixels.resize(std::size_t(d.Width) * std::size_t(d.Height));
        for (int y = 0; ok && y < d.Height; ++y)
            ok = DGifGetLine(src, &pixels[std::size_t(y) * std::size_t(d.Width)], d.Width) !=
                 GIF_ERROR;
        double start = process_seconds();
        ok = ok &&
             EGifPutImageDesc(dst, d.Left, d.Top, d.Width, d.Height, false, nullptr) != GIF_ERROR;
        for (int y = 0; ok && y < d.Height; ++y)
            ok = EGifPutLine(dst, &pixels[std::size_t(y) * std::size_t(d.Width)], d.Width) !=
                 GIF_ERROR;
        spent += process_seconds() - start;
        ++frames;
    }
    DGifCloseFile(src, &code);
    if (dst) EGifCloseFile(dst, &code);
    return ok ? spent : -1;
}

// Lines of 0 to 39 drawable codes, normal and inverse, each ended by EOL: the screen fills
// and then scrolls, as a long piece of ATASCII art does.
std::string atascii_file() {
    std::mt19937 random(18);
    std::vector<uint8_t> codes;
    for (int c = 0; c < 256; ++c) {
        int low = c & 0x7F;
        if ((low >= 0x1C && low <= 0x1F) || low >= 0x7D || (c >= 0x9B && c <= 0x9F) || c >= 0xFD)
            continue;
        codes.push_back(uint8_t(c));
    }
    std::string s;
    while (s.size() < FILE_SIZE) {
        int n = int(random() % 40);
        for (int i = 0; i < n; ++i) s += char(codes[random() % codes.size()]);
        s += char(0x9B);
    }
    s.resize(FILE_SIZE);
    return s;
}
} // namespace

int main() {
    std::string dir = (std::filesystem::temp_directory_path() / "render_bench.XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        perror("render_command_bench: mkdtemp");
        return 1;
    }
    std::ofstream(dir + "/big.atr", std::ios::binary) << atascii_file();
    std::ofstream(dir + "/script") << "key d\nline big.atr\nline 0\nkey a\nkey F10\nkey Alt-F5\n"
                                   << "idle " << FILE_SIZE + 100 << "\nsnapshot png h.png\n"
                                   << "key F10\nkey Alt-F10\n";
    Timing headless, png, gif;
    bool ok = true;
    int rounds = 0;
    while (rounds < MAX_ROUNDS && (rounds < ROUNDS || png.cpu > 1.5 * headless.cpu)) {
        ++rounds;
        ok = run({GLYPHEX_BINARY, "--headless", "--script", "script"}, dir, headless) && ok;
        ok = run({GLYPHEX_BINARY, "render", "big.atr", "-o", "r.png", "--status", "--cursor",
                  "--scale", "1", "--no-aspect"},
                 dir, png) &&
             ok;
    }
    // The GIF and its reference take seconds each: they run once, and once more (each side
    // keeping its best) only when the first pair misses the bound.
    int frames = 0, gif_rounds = 0;
    double giflib = -1;
    do {
        ok = run({GLYPHEX_BINARY, "render", "big.atr", "-o", "r.gif", "--status", "--cursor",
                  "--scale", "1", "--no-aspect"},
                 dir, gif) &&
             ok;
        const double again = giflib_encode_seconds(dir + "/r.gif", dir + "/again.gif", frames);
        if (again < 0) {
            std::fprintf(stderr, "render_command_bench: the GIF could not be read back\n");
            ok = false;
            break;
        }
        giflib = giflib < 0 ? again : std::min(giflib, again);
    } while (++gif_rounds < 2 && gif.cpu > headless.cpu + 2 * giflib);
    if (!ok) std::fprintf(stderr, "render_command_bench: a run failed\n");
    auto size = [&](const char* name) {
        std::error_code ec;
        return (unsigned long long)std::filesystem::file_size(dir + "/" + name, ec);
    };
    std::printf("1 MiB of ATASCII (best of %d; the GIF best of %d):\n", rounds, gif_rounds);
    std::printf("  %-34s %9s %9s\n", "", "processor", "wall");
    std::printf("  %-34s %8.2fs %8.2fs\n", "headless dump and snapshot", headless.cpu,
                headless.wall);
    std::printf("  %-34s %8.2fs %8.2fs\n", "render to PNG", png.cpu, png.wall);
    std::printf("  %-34s %8.2fs %8.2fs  (%llu bytes)\n", "render to GIF, a frame / 40 bytes",
                gif.cpu, gif.wall, size("r.gif"));
    std::printf("  %-34s %8.2fs            (%d frames)\n", "giflib alone, the same frames", giflib,
                frames);
    if (png.cpu > 1.5 * headless.cpu) {
        std::fprintf(stderr,
                     "render_command_bench: the PNG took over 1.5 times the headless run\n");
        ok = false;
    }
    if (gif.cpu > headless.cpu + 2 * giflib) {
        std::fprintf(stderr, "render_command_bench: the GIF took over the headless run and "
                             "twice giflib's own time\n");
        ok = false;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (!ok) std::fprintf(stderr, "render_command_bench: FAILED\n");
    return ok ? 0 : 1;
}
