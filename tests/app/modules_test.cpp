// The window, the terminal and SSH are modules that glyphex opens only when a run uses one:
// what other runs load, what a missing or broken module says, and an install's modules found
// from the installed executable, moved or not.
#include "support/test_pc.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace {
// The shared objects the dynamic loader opened for a run, from LD_DEBUG=files's report.
std::vector<std::string> loaded_files(const std::string& ld_debug_report) {
    std::vector<std::string> files;
    for (std::size_t at = 0; (at = ld_debug_report.find("file=", at)) != std::string::npos;) {
        at += 5;
        std::size_t end = ld_debug_report.find_first_of(" \t\n[", at);
        files.push_back(ld_debug_report.substr(at, end - at));
    }
    return files;
}

bool loads(const std::vector<std::string>& files, const std::string& part) {
    for (const std::string& f : files)
        if (f.find(part) != std::string::npos) return true;
    return false;
}

ChildResult traced(std::vector<std::string> argv, const std::string& cwd = "") {
    argv.insert(argv.begin(),
                {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "LD_DEBUG=files"});
    return run_program(argv, "", cwd);
}

TEST(Modules, AHeadlessRunAndARenderLoadNoFrontEndOrSshLibrary) {
    TempDir dir;
    write_file(dir.file("empty.txt"), "");
    write_file(dir.file("art.atr"), std::string(1024, 'A'));
    struct Case {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"headless", {GLYPHEX_BINARY, "--headless", "--script", dir.file("empty.txt")}},
        {"render", {GLYPHEX_BINARY, "render", dir.file("art.atr"), "-o", dir.file("art.png")}},
    };
    for (const Case& c : cases) {
        ChildResult r = traced(c.args);
        EXPECT_EQ(r.status, 0) << c.what
                               << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
        std::vector<std::string> files = loaded_files(r.err);
        EXPECT_TRUE(loads(files, "libc.so")) << c.what << ": LD_DEBUG reported nothing";
        for (const char* library :
             {"glyphex-", "libSDL2", "libtermkey", "libssh", "libX11", "libcrypto", "libsixel"})
            EXPECT_FALSE(loads(files, library)) << c.what << " loads " << library;
    }
}

TEST(Modules, AMissingOrBrokenModuleIsNamedWithItsReason) {
    TempDir dir;
    std::filesystem::copy_file(GLYPHEX_BINARY, dir.file("glyphex"));
    std::filesystem::permissions(dir.file("glyphex"), std::filesystem::perms::owner_all);
    write_file(dir.file("empty.txt"), "");
    const std::string missing = "is missing (looked for ";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string broken; // a module planted beside the copy that is no shared object
        std::string expected;
    } cases[] = {
        {"window", {"--frontend", "sdl"}, "", "glyphex-sdl.so " + missing},
        {"terminal", {"--frontend", "tty"}, "", "glyphex-tty.so " + missing},
        {"auto", {}, "", "glyphex-tty.so " + missing},
        {"ssh",
         {"--headless", "--script", dir.file("empty.txt"), "--line", "ssh://127.0.0.1:1"},
         "",
         "glyphex-ssh.so " + missing},
        {"broken window",
         {"--frontend", "sdl"},
         "glyphex-sdl.so",
         dir.file("glyphex-sdl.so") + " did not load: " + dir.file("glyphex-sdl.so") + ": "},
    };
    for (const Case& c : cases) {
        if (!c.broken.empty()) write_file(dir.file(c.broken), "not a shared object\n");
        std::vector<std::string> argv = {
            "/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", dir.file("glyphex")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildResult r = run_program(argv, "");
        EXPECT_NE(r.status, 0) << c.what;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.what << ": " << r.err;
        if (!c.broken.empty()) std::filesystem::remove(dir.file(c.broken));
    }
}

TEST(Modules, AnInstallFindsItsOwnModulesWhereverItIsMoved) {
    TempDir dir;
    ChildResult r = run_program({CMAKE_COMMAND, "--install", GLYPHEX_BUILD_DIR, "--component",
                                 "Unspecified", "--prefix", dir.file("first")},
                                "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    write_file(dir.file("empty.txt"), "");
    std::filesystem::rename(dir.file("first"), dir.file("moved"));
    // The install is used from where it was moved to, not where it was made.
    std::string bin = dir.file("moved/bin/glyphex");
    std::string modules = dir.file("moved/lib/glyphex/");
    ChildResult headless = traced({bin, "--headless", "--script", dir.file("empty.txt")});
    EXPECT_EQ(headless.status, 0) << headless.err;
    // Standard input is no terminal: the terminal's module loads from the install, then says so.
    ChildResult tty = traced({bin, "--frontend", "tty"}, dir.path);
    std::vector<std::string> files = loaded_files(tty.err);
    EXPECT_TRUE(loads(files, modules + "glyphex-tty.so")) << tty.err;
    EXPECT_FALSE(loads(files, GLYPHEX_BUILD_DIR "/glyphex-")) << tty.err;
    EXPECT_NE(tty.err.find("glyphex: cannot use the terminal: standard input"), std::string::npos)
        << tty.err;
}
} // namespace
