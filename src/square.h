// Square numbering: a 16x16 board with the 8x8 playing area in its middle,
// so single steps never leave the array and rays stop on off-board cells.
#pragma once

#include <cassert>
#include <cstdint>

constexpr int32_t square_count = 256;
constexpr int32_t sq64_count = 64;

// Tables indexed by a difference of two board squares store it here.
constexpr int32_t delta_offset = 119;
constexpr int32_t delta_count = 239;

constexpr int32_t square_a1 = 68, square_b1 = 69, square_c1 = 70, square_d1 = 71, square_e1 = 72,
                  square_f1 = 73, square_g1 = 74, square_h1 = 75;
constexpr int32_t square_a2 = 84, square_b2 = 85, square_c2 = 86, square_d2 = 87, square_e2 = 88,
                  square_f2 = 89, square_g2 = 90, square_h2 = 91;
constexpr int32_t square_a3 = 100, square_b3 = 101, square_c3 = 102, square_d3 = 103,
                  square_e3 = 104, square_f3 = 105, square_g3 = 106, square_h3 = 107;
constexpr int32_t square_a4 = 116, square_b4 = 117, square_c4 = 118, square_d4 = 119,
                  square_e4 = 120, square_f4 = 121, square_g4 = 122, square_h4 = 123;
constexpr int32_t square_a5 = 132, square_b5 = 133, square_c5 = 134, square_d5 = 135,
                  square_e5 = 136, square_f5 = 137, square_g5 = 138, square_h5 = 139;
constexpr int32_t square_a6 = 148, square_b6 = 149, square_c6 = 150, square_d6 = 151,
                  square_e6 = 152, square_f6 = 153, square_g6 = 154, square_h6 = 155;
constexpr int32_t square_a7 = 164, square_b7 = 165, square_c7 = 166, square_d7 = 167,
                  square_e7 = 168, square_f7 = 169, square_g7 = 170, square_h7 = 171;
constexpr int32_t square_a8 = 180, square_b8 = 181, square_c8 = 182, square_d8 = 183,
                  square_e8 = 184, square_f8 = 185, square_g8 = 186, square_h8 = 187;

// Rows 4..11 are ranks 1..8; file columns 4..11 are files a..h.
constexpr int32_t row_first = 4, row_second = 5, row_fourth = 7, row_seventh = 10, row_last = 11;

inline constexpr int32_t square_by_sq64[sq64_count] = {
    68,  69,  70,  71,  72,  73,  74,  75,  84,  85,  86,  87,  88,  89,  90,  91,
    100, 101, 102, 103, 104, 105, 106, 107, 116, 117, 118, 119, 120, 121, 122, 123,
    132, 133, 134, 135, 136, 137, 138, 139, 148, 149, 150, 151, 152, 153, 154, 155,
    164, 165, 166, 167, 168, 169, 170, 171, 180, 181, 182, 183, 184, 185, 186, 187,
};

// Turns a row into the colour's own frame: 4 its first rank, 11 its last.
inline constexpr int32_t rank_flip_by_colour[2] = {0, 15};

extern int32_t sq64_by_square[square_count];
extern uint8_t square_end_rank[square_count];

void square_init();

constexpr bool square_is_ok(int32_t square) {
    return square >= 0 && square < square_count && ((square - 68) & ~0x77) == 0;
}
constexpr bool sq64_is_ok(int32_t sq64) {
    return sq64 >= 0 && sq64 < sq64_count;
}

constexpr int32_t square_row(int32_t square) {
    return square >> 4;
}
constexpr int32_t square_column(int32_t square) {
    return square & 15;
}
// 0..7 for board squares.
constexpr int32_t square_file(int32_t square) {
    return (square & 15) - 4;
}
constexpr int32_t square_rank(int32_t square) {
    return (square >> 4) - 4;
}
constexpr int32_t square_make(int32_t file, int32_t rank) {
    return 16 * (rank + 4) + file + 4;
}

// The colour-relative row: 4 on the colour's first rank, 11 on its last.
inline int32_t square_relative_row(int32_t square, int32_t colour) {
    assert(colour == 0 || colour == 1);
    return (square >> 4) ^ rank_flip_by_colour[colour];
}

inline int32_t square_to_sq64(int32_t square) {
    assert(square_is_ok(square));
    return sq64_by_square[square];
}
inline int32_t sq64_to_square(int32_t sq64) {
    assert(sq64_is_ok(sq64));
    return square_by_sq64[sq64];
}
