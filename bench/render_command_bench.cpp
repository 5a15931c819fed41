// `glyphex render` of a 1 MiB ATASCII file to PNG and to GIF (a frame every 40 bytes, the
// default), beside the headless route to the same picture (the menu's dump, then a snapshot).
// Each runs against its reference in alternating pairs (paired.h), decided on the median ratio
// of processor time; exits non-zero when a bound is missed: the PNG may take at most 1.5 times
// the headless run; the GIF at most 1.2 times what giflib alone takes to compress the frames
// it holds (the reference: the GIF is read back and each of its frame rectangles encoded again
// with EGifPutImageDesc and EGifPutLine, timed around giflib's calls only). Compression is most
// of a GIF's cost, so the bound is on what GLYPHEX adds to it: playing the file, drawing the
// frames, finding what changed and turning colours into palette indices.
//
// Run by hand: build-dir/bench/render_command_bench
#include "paired.h"
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gif_lib.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
constexpr std::size_t FILE_SIZE = 1u << 20;
constexpr double PNG_BOUND = 1.5; // times the headless run
constexpr double GIF_BOUND = 1.2; // times giflib's own encoding of the same frames
// The GIF and its reference take seconds each: three pairs, and up to seven while undecided (a
// pair alone swings by a quarter on a quiet machine).
const paired::Rounds GIF_ROUNDS{3, 7};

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
        double start = paired::process_cpu_seconds();
        ok = EGifPutScreenDesc(dst, src->SWidth, src->SHeight, src->SColorResolution, 0,
                               src->SColorMap) != GIF_ERROR;
        spent += paired::process_cpu_seconds() - start;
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
        double start = paired::process_cpu_seconds();
        ok = ok &&
             EGifPutImageDesc(dst, d.Left, d.Top, d.Width, d.Height, false, nullptr) != GIF_ERROR;
        for (int y = 0; ok && y < d.Height; ++y)
            ok = EGifPutLine(dst, &pixels[std::size_t(y) * std::size_t(d.Width)], d.Width) !=
                 GIF_ERROR;
        spent += paired::process_cpu_seconds() - start;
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
    bool ok = true;
    // A program's processor time; a failed run fails the bench.
    auto cpu_of = [&](const std::vector<std::string>& argv) {
        const paired::ChildRun r = paired::run_child(argv, dir);
        if (!r.ok()) {
            std::fprintf(stderr, "render_command_bench: %s failed (status %d)\n",
                         argv.size() > 1 ? argv[1].c_str() : argv[0].c_str(), r.status);
            ok = false;
        }
        return r.cpu;
    };
    const paired::Side headless{
        "the headless dump and snapshot", [&] {
            return cpu_of({GLYPHEX_BINARY, "--headless", "--script", "script"});
        }};
    const paired::Result png = paired::compare(
        {"1 MiB of ATASCII to PNG, processor time", paired::Bound::at_most(PNG_BOUND), {5, 15}},
        paired::Ratio::Cost,
        {"render to PNG",
         [&] {
             return cpu_of({GLYPHEX_BINARY, "render", "big.atr", "-o", "r.png", "--status",
                            "--cursor", "--scale", "1", "--no-aspect"});
         }},
        headless);

    // The reference of the GIF: giflib's encoding of the frames of the last GIF rendered (the
    // subject goes first in the first pair, so there is one).
    int frames = 0;
    std::vector<double> giflib;
    const paired::Result gif = paired::compare(
        {"1 MiB of ATASCII to GIF, a frame every 40 bytes, processor time",
         paired::Bound::at_most(GIF_BOUND), GIF_ROUNDS},
        paired::Ratio::Cost,
        {"render to GIF",
         [&] {
             return cpu_of({GLYPHEX_BINARY, "render", "big.atr", "-o", "r.gif", "--status",
                            "--cursor", "--scale", "1", "--no-aspect"});
         }},
        {"giflib's own encoding", [&] {
             const double again = giflib_encode_seconds(dir + "/r.gif", dir + "/again.gif", frames);
             if (again < 0) {
                 std::fprintf(stderr, "render_command_bench: the GIF could not be read back\n");
                 ok = false;
             }
             giflib.push_back(again);
             return again;
         }});
    std::error_code ec;
    std::printf("  the GIF: %ju bytes, %d frames; giflib alone %.2f s\n",
                std::uintmax_t(std::filesystem::file_size(dir + "/r.gif", ec)), frames,
                paired::median(giflib));
    std::filesystem::remove_all(dir, ec);
    ok = ok && png.held && gif.held;
    if (!ok) std::fprintf(stderr, "render_command_bench: FAILED\n");
    return ok ? 0 : 1;
}
