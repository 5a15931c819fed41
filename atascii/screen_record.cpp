// Reading the records of a screen file back into cells.
#include "atascii/screen_record.h"
#include "atascii/screen.h"

bool screen_file_count(const std::string& bytes, std::size_t& count, std::string& error) {
    count = 0;
    if (bytes.empty()) {
        error = "it is empty";
        return false;
    }
    if (bytes.size() % SCREEN_RECORD_SIZE != 0) {
        error = "its size, " + std::to_string(bytes.size()) +
                " bytes, is not a whole number of 1025-byte screens";
        return false;
    }
    // EOL stands at offset 40 of each 41-byte row, so the test visits 40, 81 and on to 1024 in a
    // one-screen file; the size check above makes the last offset tested the final byte.
    for (std::size_t at = ATASCII_COLUMNS; at < bytes.size(); at += ATASCII_COLUMNS + 1) {
        if (uint8_t(bytes[at]) != ATASCII_EOL) {
            error = "byte " + std::to_string(at) + " should end a row with EOL (0x9B)";
            return false;
        }
    }
    count = bytes.size() / SCREEN_RECORD_SIZE;
    return true;
}

void screen_file_cells(const std::string& bytes, std::size_t index,
                       uint8_t cells[ATASCII_ROWS][ATASCII_COLUMNS]) {
    // Nothing is checked here, so index must be below the accepted count; row 1 of screen 1 starts
    // at 1025 + 41 = 1066.
    std::size_t base = index * SCREEN_RECORD_SIZE;
    for (int r = 0; r < ATASCII_ROWS; ++r)
        for (int c = 0; c < ATASCII_COLUMNS; ++c)
            cells[r][c] = uint8_t(bytes[base + std::size_t(r) * (ATASCII_COLUMNS + 1) + c]);
}
