// --baud paces what is shown, from a dump and from the line, at ten bits a byte on the PC's
// clock (virtual under the headless front end, so exact).
#include "e2e/atascii_e2e.h"
#include "support/test_bbs.h"

TEST(Baud, ADumpOf240BytesTakesOneSecondAt2400) {
    E2eRun r;
    write_file(r.dir.file("dump.bin"), std::string(240, 'x'));
    std::string script = "key d\nline dump.bin\nline 0\n" + std::string(ENTER_ATASCII) +
                         "snapshot info before.txt\nkey Alt-F5\nidle 300\nsnapshot info after.txt\n"
                         "key F10\nkey Alt-F10\n";
    r.result = run_glyphex_script(r.dir, script, {"--baud", "2400"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    long before = std::stol(info_of(r.file("before.txt"))["clock_ms"]);
    long after = std::stol(info_of(r.file("after.txt"))["clock_ms"]);
    EXPECT_EQ(after - before, 1000);
    // Without --baud the same dump takes no time at all.
    E2eRun plain;
    write_file(plain.dir.file("dump.bin"), std::string(240, 'x'));
    plain.run(script);
    EXPECT_EQ(info_of(plain.file("after.txt"))["clock_ms"],
              info_of(plain.file("before.txt"))["clock_ms"]);
}

TEST(Baud, LineBytesArePacedToo) {
    TestBbs bbs({false, std::string(300, 'y'), -1, false});
    E2eRun r;
    r.result = run_glyphex_script(
        r.dir,
        "snapshot info before.txt\nawait 300\n"
        "snapshot info after.txt\nkey F10\nkey Alt-F10\n",
        {"--baud", "300", "--ascii", "--line", "raw://127.0.0.1:" + std::to_string(bbs.port())});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    long before = std::stol(info_of(r.file("before.txt"))["clock_ms"]);
    long after = std::stol(info_of(r.file("after.txt"))["clock_ms"]);
    EXPECT_EQ(after - before, 10000); // 300 bytes at 30 a second
}

TEST(Baud, ABadRateStopsWithAMessage) {
    for (const char* bad : {"-5", "fast", "99999999999", "00"}) {
        E2eRun r;
        r.result = run_glyphex_script(r.dir, "key Alt-F10\n", {"--baud", bad});
        EXPECT_EQ(r.result.status, 2) << bad;
        EXPECT_NE(r.result.err.find("--baud needs"), std::string::npos) << r.result.err;
    }
}
