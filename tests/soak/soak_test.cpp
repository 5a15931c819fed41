// Soak: a dump of random bytes played through each emulation loop of the real glyphex binary
// (headless) with capture on. The run must end, the capture must hold exactly the bytes that
// the screen was given, and the peak memory must stay under 16 MB (a dump is streamed, never
// read into memory). make test plays 8 MB, which a program that read the dump whole would
// already take past the bound; make soak plays 100 MB (GLYPHEX_SOAK_MB=100).
#include "atascii/tables.h"
#include "core/capture.h"
#include "display/text_console.h"
#include "pc/video_bios.h"
#include "support/test_pc.h"
#include "vt100/encode.h"
#include "vt100/reset.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
#ifdef GLYPHEX_SANITIZED
constexpr std::size_t DEFAULT_MB = 4; // the checked build is many times slower
#else
constexpr std::size_t DEFAULT_MB = 8;
#endif
[[maybe_unused]] constexpr long PEAK_KB = 16 * 1024;

std::size_t dump_megabytes() {
    const char* mb = std::getenv("GLYPHEX_SOAK_MB");
    return mb && std::atoi(mb) > 0 ? std::size_t(std::atoi(mb)) : DEFAULT_MB;
}
const std::size_t DUMP_BYTES = dump_megabytes() << 20;

// The bound is the program's as users run it: the sanitizers' own bookkeeping takes it past,
// by a varying amount. The capture is checked byte for byte in every build.
void expect_peak_within_bound(long peak_kb) {
    std::printf("peak resident size: %ld KiB\n", peak_kb);
#ifndef GLYPHEX_SANITIZED
    EXPECT_LT(peak_kb, PEAK_KB);
#endif
}

void write_random_dump(const std::string& path, uint32_t seed) {
    std::mt19937 random(seed);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> block(1 << 16);
    for (std::size_t done = 0; done < DUMP_BYTES; done += block.size()) {
        for (std::size_t i = 0; i < block.size(); i += 4) {
            uint32_t r = random();
            std::memcpy(&block[i], &r, 4);
        }
        ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), f), block.size());
    }
    std::fclose(f);
}

struct SoakRun {
    int status = -1;
    long peak_kb = 0;
    std::string err;
};

// The real binary on a script in dir, with its peak resident size.
SoakRun run_measured(const TempDir& dir, const std::string& script) {
    write_file(dir.file("soak.script"), script);
    SoakRun run;
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        execl(GLYPHEX_BINARY, GLYPHEX_BINARY, "--headless", "--script", "soak.script",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peak_kb = usage.ru_maxrss;
    run.err = read_file(dir.file("stderr.txt"));
    return run;
}

// Compare two files without holding them in memory; the first differing offset, or -1.
long long first_difference(const std::string& a, const std::string& b) {
    FILE* fa = std::fopen(a.c_str(), "rb");
    FILE* fb = std::fopen(b.c_str(), "rb");
    if (!fa || !fb) return 0;
    long long offset = 0;
    for (;;) {
        int ca = std::getc(fa), cb = std::getc(fb);
        if (ca != cb) break;
        if (ca == EOF) {
            offset = -1;
            break;
        }
        ++offset;
    }
    std::fclose(fa);
    std::fclose(fb);
    return offset;
}

// The script: choose the mode, name the files, enter the loop, capture on, dump on, let every
// byte play, capture off, back to the menu and out.
std::string soak_script(bool atascii) {
    std::string s;
    if (atascii) s += "key a\n";
    s += "key c\nline capture.dat\nline 2\nkey d\nline dump.bin\nline 2\n";
    s += "key F10 Alt-F6 Alt-F5\n";
    s += "idle " + std::to_string(DUMP_BYTES + 16) + "\n";
    s += "key Alt-F6 F10 Alt-F10\n";
    return s;
}

TEST(Soak, RandomDumpThroughTheAtasciiLoop) {
    TempDir dir;
    write_random_dump(dir.file("dump.bin"), 1);
    SoakRun run = run_measured(dir, soak_script(true));
    ASSERT_EQ(run.status, 0) << run.err;
    expect_peak_within_bound(run.peak_kb);

    // What the capture must hold under translation All: line feeds dropped, bit 7 the inverse
    // flag, the rest through ascii_to_atascii with bit 7 again (not on the cursor codes), and
    // each code written back through atascii_to_ascii, end of line as CR LF.
    FILE* in = std::fopen(dir.file("dump.bin").c_str(), "rb");
    FILE* out = std::fopen(dir.file("expected.dat").c_str(), "wb");
    ASSERT_TRUE(in && out);
    for (int b; (b = std::getc(in)) != EOF;) {
        if (b == 10) continue;
        bool inverse = b > 127;
        uint8_t code = to_atascii(b & 0x7F);
        if (inverse && !(code >= 0x1C && code <= 0x1F)) code |= 0x80;
        if (code == 0x9B) {
            std::putc(0x0D, out);
            std::putc(to_ascii(0x0A), out);
        } else {
            std::putc(to_ascii(code & 0x7F), out);
        }
    }
    std::fclose(in);
    std::fclose(out);
    EXPECT_EQ(first_difference(dir.file("capture.dat"), dir.file("expected.dat")), -1);
}

TEST(Soak, RandomDumpThroughTheAsciiLoop) {
    TempDir dir;
    write_random_dump(dir.file("dump.bin"), 2);
    SoakRun run = run_measured(dir, soak_script(false));
    ASSERT_EQ(run.status, 0) << run.err;
    expect_peak_within_bound(run.peak_kb);

    // The capture holds every byte fed to the terminal: each dump byte's low 7 bits as a typed
    // key, with the replies that the random stream asks for among them. The same bytes fed
    // straight to the encoder, in a record of our own, must give the same capture.
    TestMachine m;
    bios_set_mode(m.pc, 3);
    read_video_state(m.g);
    vt_startup(m.g);
    vt_reset(m.g);
    m.g.run.capture = std::fopen(dir.file("expected.dat").c_str(), "wb");
    m.g.run.capture_on = 1;
    FILE* in = std::fopen(dir.file("dump.bin").c_str(), "rb");
    ASSERT_TRUE(in && m.g.run.capture);
    for (int b; (b = std::getc(in)) != EOF;) encode_key(m.g, KeyCode(b & 0x7F));
    std::fclose(in);
    std::fclose(m.g.run.capture);
    m.g.run.capture = nullptr;
    m.g.run.capture_on = 0;
    EXPECT_EQ(first_difference(dir.file("capture.dat"), dir.file("expected.dat")), -1);
    EXPECT_GE(std::filesystem::file_size(dir.file("capture.dat")), DUMP_BYTES);
}
} // namespace
