#include "app/start_request.h"
#include "atascii/screen_record.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {
bool fits_name(const std::string& file, const char* what, std::string& error) {
    if (file.empty()) {
        error = std::string("the ") + what + " name is empty";
        return false;
    }
    if (file.size() > std::size_t(NAME_SIZE - 1)) {
        error = "'" + file + "' is " + std::to_string(file.size()) + " characters long; a " + what +
                " name holds at most " + std::to_string(NAME_SIZE - 1);
        return false;
    }
    return true;
}

bool readable_file(const std::string& path, std::string& error) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = path + ": is a folder";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::fclose(f);
    return true;
}
} // namespace

bool parse_number(const std::string& text, long low, long high, long& value) {
    if (text.empty() || text.size() > 12) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    value = v;
    return true;
}

bool read_whole_file(const std::string& path, std::string& bytes, std::string& error) {
    if (!readable_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    if (in.bad()) {
        error = path + ": read error";
        return false;
    }
    bytes = data.str();
    return true;
}

bool make_view_request(const std::string& file, bool ascii, int translation, long delay_ms,
                       StartRequest& out, std::string& error) {
    if (!fits_name(file, "dump file", error) || !readable_file(file, error)) return false;
    out = StartRequest{};
    out.kind = StartRequest::View;
    out.atascii_mode = ascii ? 0 : 1;
    std::memcpy(out.dump_name, file.c_str(), file.size() + 1);
    out.translation = TranslationMode(translation);
    out.dump_delay_ms = int32_t(delay_ms);
    return true;
}

bool make_load_request(const std::string& spec, StartRequest& out, std::string& error) {
    std::string file = spec;
    long wanted = 0; // 0: the last screen
    std::size_t colon = spec.rfind(':');
    if (colon != std::string::npos && colon + 1 < spec.size()) {
        long n = 0;
        if (parse_number(spec.substr(colon + 1), 1, 1L << 30, n)) {
            file = spec.substr(0, colon);
            wanted = n;
        }
    }
    std::string bytes;
    if (!fits_name(file, "screen file", error) || !read_whole_file(file, bytes, error))
        return false;
    std::size_t count = 0;
    std::string why;
    if (!screen_file_count(bytes, count, why)) {
        error = file + " is not a screen file: " + why;
        return false;
    }
    if (wanted > long(count)) {
        error = file + " holds " + std::to_string(count) + " screen" + (count == 1 ? "" : "s") +
                ", not " + std::to_string(wanted);
        return false;
    }
    out = StartRequest{};
    out.kind = StartRequest::Load;
    screen_file_cells(bytes, std::size_t(wanted == 0 ? long(count) : wanted) - 1, out.cells);
    std::memcpy(out.screen_name, file.c_str(), file.size() + 1);
    return true;
}
