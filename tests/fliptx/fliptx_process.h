// Running the real fliptx binary in tests, and the conversion rules written out once for the
// expectations.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "atascii/tables.h"
#include "support/host.h"

namespace fliptx_test {

using RunResult = ChildResult;

// Runs fliptx with `args`, `input` on its standard input, in the folder `cwd` when given.
inline RunResult run_fliptx(const std::vector<std::string>& args, const std::string& input,
                            const std::string& cwd = "") {
    std::vector<std::string> argv = {FLIPTX_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, input, cwd);
}

inline bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

inline std::string bytes(std::initializer_list<unsigned> values) {
    std::string s;
    for (unsigned v : values) s.push_back(static_cast<char>(v));
    return s;
}

inline std::string all_256_bytes() {
    std::string s;
    for (unsigned b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
    return s;
}

// The conversion rules, byte by byte, as the expectation of every conversion test.
inline std::string expected_to_ascii(const std::string& in, bool all) {
    std::string out;
    for (unsigned char b : in) {
        if (b == 0x9B) {
            out += "\r\n";
        } else {
            out.push_back(static_cast<char>(all ? to_ascii(b & 0x7Fu) : b));
        }
    }
    return out;
}

inline std::string expected_to_atascii(const std::string& in, bool all) {
    std::string out;
    for (unsigned char b : in) {
        if (b == 0x0A) continue;
        if (b == 0x0D)
            out.push_back(static_cast<char>(0x9B));
        else
            out.push_back(static_cast<char>(all ? to_atascii(b) : b));
    }
    return out;
}

} // namespace fliptx_test
