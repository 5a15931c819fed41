#pragma once
// The metadata record that art tools append to a file: an end-of-file byte (0x1A), an optional
// comment block ("COMNT" and 64 bytes a line), and the 128-byte record itself ("SAUCE00",
// title, author, group, date, the size of the art, its kind, ...). The art is what precedes
// the end-of-file byte; a record that is damaged or whose sizes do not fit is no record.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr std::size_t SAUCE_RECORD_BYTES = 128;
constexpr std::size_t SAUCE_COMMENT_LINE_BYTES = 64;
// The end of a file that can hold a record: EOF byte, "COMNT", 255 lines and the record.
constexpr std::size_t SAUCE_TAIL_BYTES =
    1 + 5 + 255 * SAUCE_COMMENT_LINE_BYTES + SAUCE_RECORD_BYTES;

struct SauceRecord {
    // The text fields as UTF-8 (the file's bytes are code page 437), trailing blanks dropped.
    std::string title, author, group, date; // date as stored, CCYYMMDD
    uint32_t file_size = 0;                 // the art's size as the record says (0: not said)
    uint8_t data_type = 0, file_type = 0, flags = 0;
    uint16_t tinfo[4] = {};
    std::string tinfo_s; // the font's name, for text art
    std::vector<std::string> comments;
};

struct SauceScan {
    bool found = false;
    // The bytes of the art: the whole file without a record, else what precedes its EOF byte.
    uint64_t art_bytes = 0;
    SauceRecord record;
    // Why the end of the file that looks like a record is not taken as one (empty: it is, or
    // nothing there looks like one).
    std::string note;
};

// Looks at the end of a file of file_size bytes, of which tail is the last part (up to
// SAUCE_TAIL_BYTES of it).
SauceScan scan_sauce(const std::string& tail, uint64_t file_size);
// The same for a file on disk: only a plain file is looked at (a FIFO or device is played as
// it comes); false with a message when it cannot be read.
bool scan_sauce_file(const std::string& path, SauceScan& out, std::string& error);
// The same for an open file (read with pread: its offset stays); name is for the message.
bool scan_sauce_descriptor(int fd, const std::string& name, SauceScan& out, std::string& error);
// The text fields that are not empty, as (name, value): Title, Author, Group, Date (as
// YYYY-MM-DD when it is a date) and each comment line as Comment.
std::vector<std::pair<std::string, std::string>> sauce_text_fields(const SauceRecord& r);
// The fields in a line for a title bar: "Title by Author / Group, 1994-05-02", each part there
// when its field is (untitled in place of an empty title).
std::string sauce_caption(const SauceRecord& r, const std::string& untitled);
// Every field, one "name: value" line each, for `render --info`.
std::string sauce_info(const SauceRecord& r);
