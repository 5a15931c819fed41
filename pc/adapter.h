#pragma once
// The CGA: 16 KiB of video memory, the current mode, the cursor of each page and the
// colour-select register, as a monitor connected to it would see them.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::size_t VIDEO_MEMORY_SIZE = 0x4000;
constexpr uint16_t VIDEO_SEGMENT = 0xB800;
constexpr int VIDEO_PAGES = 8;

// The registers and cursors: plain values, copied as they are.
struct CgaRegisters {
    uint8_t mode = 3;
    uint8_t active_page = 0;
    uint8_t cursor_row[VIDEO_PAGES] = {};
    uint8_t cursor_col[VIDEO_PAGES] = {};
    // Bits 0-3 background (graphics) or border (text) colour, bit 4 intensity, bit 5 palette.
    uint8_t color_select = 0x30;
    // Bumped by every write to the memory or the registers, so a front end can tell whether the
    // picture may have changed since it last looked.
    uint64_t generation = 0;
};

struct VideoAdapter : CgaRegisters {
    VideoAdapter() : storage_(VIDEO_MEMORY_SIZE), memory(storage_.data()) {}
    // A copy has memory of its own: only the allocation needs more than a member-wise copy.
    VideoAdapter(const VideoAdapter& other)
        : CgaRegisters(other), storage_(other.storage_), memory(storage_.data()) {}
    VideoAdapter& operator=(const VideoAdapter& other) {
        CgaRegisters::operator=(other);
        storage_ = other.storage_;
        memory = storage_.data();
        return *this;
    }

  private:
    // The 16 KiB live in an allocation of their own, so that an address checker catches any
    // write past their end.
    std::vector<uint8_t> storage_;

  public:
    uint8_t* memory;
};

// The graphics modes (4, 5 and 6) keep 200 scan lines of 80 bytes in two banks: the even lines
// from offset 0, the odd ones from 0x2000.
constexpr std::size_t CGA_ODD_BANK = 0x2000;
constexpr std::size_t CGA_LINE_BYTES = 80;
// Offset of the first byte of scan line 0..199 (counted from the top) in the video memory.
constexpr std::size_t cga_scan_line(int line) {
    return std::size_t(line & 1) * CGA_ODD_BANK + std::size_t(line >> 1) * CGA_LINE_BYTES;
}

// Geometry of a mode as the BIOS sets it up.
bool mode_is_text(uint8_t mode);
int mode_columns(uint8_t mode);           // text columns (40 or 80)
std::size_t mode_page_size(uint8_t mode); // bytes of one text page
