// The install: the programs, their manual pages and the documentation under a prefix, all of
// one version.
#include "support/test_pc.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace {
TEST(Install, PutsBothProgramsTheirManualPagesAndTheDocumentationUnderThePrefix) {
    TempDir prefix;
    // The default component, so that the install manifest of a make install stays as it is.
    ChildResult r = run_program({CMAKE_COMMAND, "--install", GLYPHEX_BUILD_DIR, "--component",
                                 "Unspecified", "--prefix", prefix.path},
                                "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* program : {"glyphex", "fliptx"}) {
        ChildResult v = run_program({prefix.path + "/bin/" + program, "--version"}, "");
        EXPECT_EQ(v.status, 0) << program;
        EXPECT_EQ(v.out, std::string(program) + " " GLYPHEX_VERSION "\n");
        std::string page = read_file(prefix.file("share/man/man1/" + std::string(program) + ".1"));
        EXPECT_EQ(page.find(".TH "), 0u) << program;
        EXPECT_NE(page.find(" " GLYPHEX_VERSION "\""), std::string::npos) << program;
        EXPECT_EQ(page.find("@VERSION@"), std::string::npos) << program;
    }
    EXPECT_EQ(read_file(prefix.file("share/doc/glyphex/README.md")),
              read_file(GLYPHEX_SOURCE_DIR "/README.md"));
    EXPECT_TRUE(std::filesystem::exists(prefix.file("share/doc/glyphex/docs/main-menu.png")));
}
} // namespace
