#pragma once
// The records of a screen file as the screen save writes them: 25 rows of 40 cell bytes, each
// row followed by EOL, one record after the other with nothing between.
#include "core/glyphex.h"
#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t SCREEN_RECORD_SIZE = ATASCII_ROWS * (ATASCII_COLUMNS + 1);

// The number of screens in the bytes of a screen file; false with the reason when the bytes
// are not whole records that each end their 25 rows with EOL.
bool screen_file_count(const std::string& bytes, std::size_t& count, std::string& error);
// The cells of screen `index` (from 0) of bytes that screen_file_count accepted.
void screen_file_cells(const std::string& bytes, std::size_t index,
                       uint8_t cells[ATASCII_ROWS][ATASCII_COLUMNS]);
