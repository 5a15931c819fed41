#include "app/start_request.h"
#include "atascii/screen_record.h"
#include "pc/pc.h"
#include "pc/sauce.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Whether a FIFO opened for reading has bytes or a program that may still write some: a copy
// of its first byte into a pipe of our own (tee) reads nothing out of it.
bool fifo_has_writer(int fd) {
    int copy[2];
    if (pipe2(copy, O_CLOEXEC | O_NONBLOCK) != 0) return true; // cannot tell: as a file
    ssize_t n;
    while ((n = tee(fd, copy[1], 1, SPLICE_F_NONBLOCK)) < 0 && errno == EINTR) {
    }
    close(copy[0]);
    close(copy[1]);
    return n != 0; // 0: empty and no writer; -1 EAGAIN: empty with a writer
}

// Opens path for reading without waiting: -1 with a message for a file that is not there, a
// folder, or a FIFO that no program writes to (whose reads would wait for one). Nothing of the
// file is read.
int open_input(const std::string& path, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = path + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        error = path + ": is a folder";
        close(fd);
        return -1;
    }
    if (S_ISFIFO(st.st_mode) && !fifo_has_writer(fd)) {
        error = path + ": a FIFO that no program writes to";
        close(fd);
        return -1;
    }
    return fd;
}

// A file to play: checked by opening it. A FIFO stays open (for reading) until the program
// ends, so that its writer, which the check has met, never finds no reader before the dump
// opens it.
bool readable_file(const std::string& path, std::string& error) {
    int fd = open_input(path, error);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) return true;
    close(fd);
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
    int fd = open_input(path, error);
    if (fd < 0) return false;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK); // a FIFO's writer may be slow
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        if (data.size() + std::size_t(n) > MAX_INPUT_BYTES) {
            error = path + ": larger than " + std::to_string(MAX_INPUT_BYTES >> 20) + " MiB";
            close(fd);
            return false;
        }
        data.append(buffer, std::size_t(n));
    }
    close(fd);
    bytes = std::move(data);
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

bool play_without_sauce(const std::string& file, SauceUse use, ArtLimit& limit, std::string& error,
                        SauceScan* scan) {
    limit = ArtLimit{};
    SauceScan found;
    if (!scan_sauce_file(file, found, error)) return false;
    if (!found.note.empty())
        std::fprintf(stderr, "glyphex: %s: %s; the file plays whole\n", file.c_str(),
                     found.note.c_str());
    if (scan) *scan = found;
    if (!found.found || use == SauceUse::Draw) return true;
    struct stat st;
    if (stat(file.c_str(), &st) != 0) {
        error = file + ": " + std::strerror(errno);
        return false;
    }
    limit.set = true;
    limit.device = uint64_t(st.st_dev);
    limit.inode = uint64_t(st.st_ino);
    limit.bytes = found.art_bytes;
    return true;
}

bool make_load_request(const std::string& argument, StartRequest& out, std::string& error) {
    std::string file = argument;
    long wanted = 0; // 0: the last screen
    std::size_t colon = argument.rfind(':');
    if (colon != std::string::npos && colon + 1 < argument.size()) {
        long n = 0;
        if (parse_number(argument.substr(colon + 1), 1, 1L << 30, n)) {
            file = argument.substr(0, colon);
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

StartRequest make_call_request(bool ascii) {
    StartRequest out;
    out.kind = StartRequest::Call;
    out.atascii_mode = ascii ? 0 : 1;
    return out;
}

bool is_line_address(const std::string& argument) {
    for (const char* scheme : {"telnet://", "raw://", "ssh://", "serial:"})
        if (argument.rfind(scheme, 0) == 0) return true;
    return false;
}
