/*
 * Builds the progress line from left to right, leaving out what can't be worked out yet: the bar,
 * the percentage and the time left need a known total, and the rate needs some bytes and over half
 * a second. The rate is the average since the start, and the time left assumes it holds.
 */
#include "frontends/common/transfer_text.h"
#include <cstdio>

namespace {
std::string rate_text(double bytes_a_second) {
    char b[32];
    if (bytes_a_second >= 1e6)
        std::snprintf(b, sizeof b, "%.1f MB/s", bytes_a_second / 1e6);
    else
        std::snprintf(b, sizeof b, "%.1f kB/s", bytes_a_second / 1e3);
    return b;
}

std::string time_text(long seconds) {
    char b[32];
    if (seconds >= 3600)
        std::snprintf(b, sizeof b, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(b, sizeof b, "%ld:%02ld", seconds / 60, seconds % 60);
    return b;
}
} // namespace

std::string transfer_text(const TransferProgress& p, std::chrono::steady_clock::duration elapsed,
                          int bar_width) {
    std::string text = p.upload ? "sending" : "receiving";
    if (!p.file.empty()) text += " " + p.file;
    double seconds = std::chrono::duration<double>(elapsed).count();
    if (bar_width > 0 && p.total > 0) {
        int filled = int(double(bar_width) * double(p.bytes) / double(p.total));
        // Bytes beyond the total would otherwise make the count of dots negative. 3000 of 10000
        // bytes in a bar of 20 fills 6.
        if (filled > bar_width) filled = bar_width;
        text += "  [" + std::string(std::size_t(filled), '#') +
                std::string(std::size_t(bar_width - filled), '.') + "]";
    }
    text += "  " + std::to_string(p.bytes);
    if (p.total > 0) text += " of " + std::to_string(p.total);
    text += " bytes";
    if (p.total > 0) text += "  " + std::to_string(p.bytes * 100 / p.total) + " %";
    // Both tests also keep the divisions below from a zero divisor. 30000 of 90000 bytes after 10
    // seconds gives 3.0 kB/s and 0:20 left.
    if (seconds > 0.5 && p.bytes > 0) {
        double rate = double(p.bytes) / seconds;
        text += "  " + rate_text(rate);
        if (p.total > p.bytes)
            text += "  " + time_text(long(double(p.total - p.bytes) / rate)) + " left";
    }
    return text;
}
