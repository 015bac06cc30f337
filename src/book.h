// Opening book in the PolyGlot file layout, read with positioned reads on
// every question; nothing of the file is held in memory. Command thread only.
#pragma once

#include <cstdint>

#include "board.h"
#include "move.h"

// One entry as read; in the file 16 bytes, big-endian.
struct book_entry_t {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint16_t learn_high;
    uint16_t learn_low;
};

constexpr int32_t book_entry_size = 16;

// Start-up: no book open.
void book_init();
// Opens the book file name. A name that is no readable regular file (missing,
// a directory, a FIFO) leaves no book open, without a message.
void book_open(const char* name);
// Closes the open book, if any.
void book_close();

// A legal move of board chosen at random from the book's entries for the
// position, by weight; 0 when the book has none (or no book is open).
move_code_t book_move(board_t* board);
