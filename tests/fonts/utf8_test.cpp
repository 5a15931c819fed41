// The one UTF-8 decoder: which bytes are characters, how the rest is cut into invalid units,
// and that a stream read in pieces decodes as the whole does.
#include "fonts/utf8.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
constexpr long BAD = -1; // an invalid unit
constexpr long CUT = -2; // an invalid unit that the end of the bytes cut off
using Units = std::vector<std::pair<long, std::size_t>>; // (code point or BAD/CUT, bytes)

Units decode_all(const std::string& bytes) {
    Units out;
    for (std::size_t i = 0; i < bytes.size();) {
        Utf8Unit u = utf8_decode(bytes, i);
        EXPECT_TRUE(u.valid ? !u.cut : u.code == UTF8_REPLACEMENT) << i;
        out.emplace_back(u.valid ? long(u.code) : u.cut ? CUT : BAD, u.size);
        i += u.size;
    }
    return out;
}

struct Case {
    const char* what;
    std::string bytes;
    Units units;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"ASCII and the first and last of each length",
         "x\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         {{'x', 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4}}},
        {"an overlong slash in two bytes", "x\xC0\xAFy", {{'x', 1}, {BAD, 1}, {BAD, 1}, {'y', 1}}},
        {"an overlong slash in three bytes", "\xE0\x80\xAF", {{BAD, 1}, {BAD, 1}, {BAD, 1}}},
        {"an overlong slash in four bytes",
         "\xF0\x80\x80\xAF",
         {{BAD, 1}, {BAD, 1}, {BAD, 1}, {BAD, 1}}},
        {"C1 never leads", "\xC1\xBF", {{BAD, 1}, {BAD, 1}}},
        {"a surrogate", "\xED\xA0\x80", {{BAD, 1}, {BAD, 1}, {BAD, 1}}},
        {"the characters around the surrogates",
         "\xED\x9F\xBF\xEE\x80\x80",
         {{0xD7FF, 3}, {0xE000, 3}}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {{BAD, 1}, {BAD, 1}, {BAD, 1}, {BAD, 1}}},
        {"bytes that lead nothing", "\xF5\x80\xFF\xFE", {{BAD, 1}, {BAD, 1}, {BAD, 1}, {BAD, 1}}},
        {"stray continuation bytes", "a\x80\xBF", {{'a', 1}, {BAD, 1}, {BAD, 1}}},
        {"a sequence cut short by ASCII is one unit", "\xE2\x82x", {{BAD, 2}, {'x', 1}}},
        {"a sequence cut short by another lead", "\xF0\x9F\xE2\x82\xAC", {{BAD, 2}, {0x20AC, 3}}},
        {"cut off at the end of the bytes", "ok\xF0\x9F\x98", {{'o', 1}, {'k', 1}, {CUT, 3}}},
        {"a lead alone at the end", "\xE2", {{CUT, 1}}},
        {"an overlong start at the end is no cut", "\xE0\x80", {{BAD, 1}, {BAD, 1}}},
        // Unicode's own example of maximal subparts: 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64.
        {"maximal subparts",
         "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         {{'a', 1},
          {BAD, 3},
          {BAD, 2},
          {BAD, 1},
          {'b', 1},
          {BAD, 1},
          {'c', 1},
          {BAD, 1},
          {BAD, 1},
          {'d', 1}}},
    };
    return all;
}

TEST(Utf8Decoder, WellFormedSequencesAreCharactersAndEachIllFormedPartOneInvalidUnit) {
    for (const Case& c : cases()) EXPECT_EQ(decode_all(c.bytes), c.units) << c.what;
}

TEST(Utf8Decoder, EveryCharacterComesBackFromTheEncoderAndNoOtherFormIsValid) {
    // Every scalar value round trips at the length the encoder gives it.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string bytes;
        append_utf8(c, bytes);
        Utf8Unit u = utf8_decode(bytes, 0);
        ASSERT_TRUE(u.valid && u.code == c && u.size == bytes.size()) << std::hex << uint32_t(c);
    }
    // Every two- and three-byte sequence that decodes is the encoder's form of its character.
    auto check = [](const std::string& bytes) {
        Utf8Unit u = utf8_decode(bytes, 0);
        if (!u.valid) return true;
        std::string again;
        append_utf8(u.code, again);
        return again == bytes.substr(0, u.size);
    };
    for (int a = 0x80; a < 0x100; ++a) {
        for (int b = 0; b < 0x100; ++b) {
            ASSERT_TRUE(check({char(a), char(b)})) << std::hex << a << ' ' << b;
            if (a < 0xE0 || b < 0x80 || b > 0xBF) continue;
            for (int d = 0x7F; d <= 0xC0; ++d)
                ASSERT_TRUE(check({char(a), char(b), char(d)})) << std::hex << a << ' ' << b;
        }
    }
}

TEST(Utf8Decoder, AStreamGivesTheSameUnitsWhereverTheReadsAreCut) {
    std::string all;
    for (const Case& c : cases()) all += c.bytes;
    Units whole = decode_all(all);
    for (auto& u : whole)
        if (u.first == CUT) u.first = BAD; // at the end of the stream the rest never came
    // Two reads cut at every place, and one read per byte.
    std::vector<std::vector<std::size_t>> cuttings;
    for (std::size_t at = 0; at <= all.size(); ++at) cuttings.push_back({at, all.size() - at});
    cuttings.push_back(std::vector<std::size_t>(all.size(), 1));
    for (const std::vector<std::size_t>& reads : cuttings) {
        Utf8Stream stream;
        Units got;
        std::string bytes;
        auto on = [&](const Utf8Unit& u, const unsigned char* b) {
            got.emplace_back(u.valid ? long(u.code) : BAD, u.size);
            bytes.append(reinterpret_cast<const char*>(b), u.size);
        };
        std::size_t at = 0;
        for (std::size_t n : reads) {
            stream.feed(reinterpret_cast<const unsigned char*>(all.data()) + at, n, on);
            at += n;
        }
        stream.finish(on);
        ASSERT_EQ(got, whole) << "first read " << reads[0];
        ASSERT_EQ(bytes, all) << "first read " << reads[0];
    }
}
} // namespace
