/*
 * Finds the SAUCE record at the end of an art file, checks it and turns its fields into text to
 * show. scan_sauce_file opens a path and passes the descriptor to scan_sauce_descriptor, which
 * reads the file's last bytes and hands them to scan_sauce, the parser, which works on memory
 * alone. The outcome is a SauceScan: a record with the length of the art before it, or no record
 * and the whole file as art. The remaining functions format a SauceRecord and touch no file.
 */
#include "pc/sauce.h"
#include "fonts/fonts.h"
#include "fonts/utf8.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A fixed-width text field: code page 437 to UTF-8, the padding (blanks or NULs) at its end
// dropped, control bytes shown as blanks.
std::string field_text(const char* bytes, std::size_t size) {
    while (size > 0 && (bytes[size - 1] == ' ' || bytes[size - 1] == '\0')) --size;
    std::string out;
    // Padding was cut on the raw bytes, so a control byte other than NUL at the end stays and
    // shows as a blank, as does a NUL inside the text.
    for (std::size_t i = 0; i < size; ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        char32_t c = b < 0x20 || b == 0x7F ? U' ' : b < 0x80 ? char32_t(b) : cp437_unicode[b];
        append_utf8(c, out);
    }
    return out;
}

// CCYYMMDD as YYYY-MM-DD; anything else as it is.
std::string shown_date(const std::string& date) {
    // Only length and digits are checked, not the calendar: 19940502 becomes 1994-05-02, while an
    // empty or shorter date comes back unchanged.
    bool digits = date.size() == 8 && date.find_first_not_of("0123456789") == std::string::npos;
    return digits ? date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6) : date;
}

uint16_t le16(const char* p) {
    // The casts stop a byte of 0x80 or more from being sign-extended into the upper bits. Bytes 34
    // 12 give 0x1234.
    return uint16_t(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}
uint32_t le32(const char* p) {
    return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16;
}
} // namespace

// tail must be the last bytes of a file of file_size bytes. Each early return leaves found false
// and art_bytes at the full size; note is set only when the SAUCE mark was there but the record
// was refused.
SauceScan scan_sauce(const std::string& tail, uint64_t file_size) {
    SauceScan s;
    s.art_bytes = file_size;
    if (tail.size() < SAUCE_RECORD_BYTES || file_size < tail.size()) return s;
    const char* r = tail.data() + tail.size() - SAUCE_RECORD_BYTES;
    if (std::memcmp(r, "SAUCE", 5) != 0) return s; // no record: most files have none
    if (std::memcmp(r + 5, "00", 2) != 0) {
        s.note = "its SAUCE record is of an unknown version";
        return s;
    }
    std::size_t lines = static_cast<unsigned char>(r[104]);
    // A comment block is a 5-byte mark and its lines; with no lines even the mark is absent. Two
    // 64-byte lines make 133 bytes.
    std::size_t block = lines == 0 ? 0 : 5 + lines * SAUCE_COMMENT_LINE_BYTES;
    // The EOF byte before the block (or the record), inside the tail and the file.
    std::size_t before = SAUCE_RECORD_BYTES + block + 1;
    // Must come before c is formed, as r - block could otherwise point ahead of the tail's start.
    if (before > tail.size()) {
        s.note = "its SAUCE record counts " + std::to_string(lines) +
                 " comment lines, more than the file holds";
        return s;
    }
    const char* c = r - block;
    if (block > 0 && std::memcmp(c, "COMNT", 5) != 0) {
        s.note = "its SAUCE record counts " + std::to_string(lines) +
                 " comment lines, but no comment block is there";
        return s;
    }
    if (tail[tail.size() - before] != '\x1A') {
        s.note = "its SAUCE record has no end-of-file byte (0x1A) before it";
        return s;
    }
    // Cannot wrap: before is at most tail.size(), itself at most file_size. Without comments, a
    // 1000-byte file has 1000 - 129 = 871 bytes of art.
    uint64_t art = file_size - before;
    SauceRecord& f = s.record;
    f.file_size = le32(r + 90);
    // A smaller stated size is accepted, but art_bytes still comes from the record's position. On
    // refusal record.file_size is already filled, so check found before using the record.
    if (f.file_size > art) {
        s.note = "its SAUCE record says the art is " + std::to_string(f.file_size) +
                 " bytes, more than the " + std::to_string(art) + " before it";
        return s;
    }
    f.title = field_text(r + 7, 35);
    f.author = field_text(r + 42, 20);
    f.group = field_text(r + 62, 20);
    f.date = field_text(r + 82, 8);
    f.data_type = static_cast<unsigned char>(r[94]);
    f.file_type = static_cast<unsigned char>(r[95]);
    for (int i = 0; i < 4; ++i) f.tinfo[i] = le16(r + 96 + 2 * i);
    f.flags = static_cast<unsigned char>(r[105]);
    f.tinfo_s = field_text(r + 106, 22);
    for (std::size_t i = 0; i < lines; ++i)
        f.comments.push_back(
            field_text(c + 5 + i * SAUCE_COMMENT_LINE_BYTES, SAUCE_COMMENT_LINE_BYTES));
    s.found = true;
    s.art_bytes = art;
    return s;
}

bool scan_sauce_file(const std::string& path, SauceScan& out, std::string& error) {
    out = SauceScan{};
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging; the descriptor scan then
    // passes over anything but a regular file.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = scan_sauce_descriptor(fd, path, out, error);
    close(fd);
    return ok;
}

// True means that no read failed, not that a record was found: look at out.found for that.
bool scan_sauce_descriptor(int fd, const std::string& name, SauceScan& out, std::string& error) {
    out = SauceScan{};
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return true; // played as it comes
    uint64_t size = uint64_t(st.st_size);
    std::string tail(std::size_t(std::min<uint64_t>(size, SAUCE_TAIL_BYTES)), '\0');
    std::size_t got = 0;
    while (got < tail.size()) {
        // pread leaves the descriptor's own position alone, so the caller can still read the art
        // from where it stood. Adding got resumes after a short read.
        ssize_t n =
            pread(fd, tail.data() + got, tail.size() - got, off_t(size - tail.size() + got));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file shrank after fstat; errno says nothing then, hence the separate
        // wording.
        if (n <= 0) {
            error = name + ": " + (n < 0 ? std::strerror(errno) : "shorter than it was");
            return false;
        }
        got += std::size_t(n);
    }
    out = scan_sauce(tail, size);
    out.art_bytes = out.found ? out.art_bytes : size;
    return true;
}

// Empty values are left out, blank comment lines included, and the Comment key repeats once for
// each line kept.
std::vector<std::pair<std::string, std::string>> sauce_text_fields(const SauceRecord& r) {
    std::vector<std::pair<std::string, std::string>> out;
    auto add = [&](const char* name, const std::string& v) {
        if (!v.empty()) out.emplace_back(name, v);
    };
    add("Title", r.title);
    add("Author", r.author);
    add("Group", r.group);
    add("Date", shown_date(r.date));
    for (const std::string& c : r.comments) add("Comment", c);
    return out;
}

std::string sauce_info(const SauceRecord& r) {
    std::string out;
    auto line = [&](const char* name, const std::string& v) {
        out += name;
        out += ": ";
        out += v;
        out += '\n';
    };
    std::string date;
    // Takes the date in its shown form; it stays empty when the record has none, and its line is
    // still printed.
    for (const auto& [name, value] : sauce_text_fields(r))
        if (name == "Date") date = value;
    line("Title", r.title);
    line("Author", r.author);
    line("Group", r.group);
    line("Date", date);
    line("File size", std::to_string(r.file_size));
    line("Data type", std::to_string(r.data_type));
    line("File type", std::to_string(r.file_type));
    for (int i = 0; i < 4; ++i)
        line(("TInfo" + std::to_string(i + 1)).c_str(), std::to_string(r.tinfo[i]));
    line("Flags", std::to_string(r.flags));
    line("TInfoS", r.tinfo_s);
    for (const std::string& c : r.comments) line("Comment", c);
    return out;
}

// A missing part takes its separator with it: with only a group and a date, the result is untitled
// followed by " / Group, 1994-05-02".
std::string sauce_caption(const SauceRecord& r, const std::string& untitled) {
    std::string out = r.title.empty() ? untitled : r.title;
    if (!r.author.empty()) out += " by " + r.author;
    if (!r.group.empty()) out += " / " + r.group;
    if (!r.date.empty()) out += ", " + shown_date(r.date);
    return out;
}
