// Colours, piece codes and the per-code tables. A code is a colour bit or-ed
// with a type; pawns carry a type bit of their own per colour.
#pragma once

#include <cassert>
#include <cstdint>

constexpr int32_t colour_white = 0;
constexpr int32_t colour_black = 1;

constexpr int32_t white_bit = 1;
constexpr int32_t black_bit = 2;
constexpr int32_t white_pawn_bit = 4;
constexpr int32_t black_pawn_bit = 8;
constexpr int32_t knight_bit = 16;
constexpr int32_t bishop_bit = 32;
constexpr int32_t rook_bit = 64;
constexpr int32_t queen_bits = bishop_bit | rook_bit;
constexpr int32_t king_bit = 128;
constexpr int32_t pawn_bits = white_pawn_bit | black_pawn_bit;
constexpr int32_t colour_bits = white_bit | black_bit;

constexpr int32_t content_empty = 0;
constexpr int32_t content_off_board = 16;

constexpr int32_t white_pawn = 5, black_pawn = 10;
constexpr int32_t white_knight = 17, black_knight = 18;
constexpr int32_t white_bishop = 33, black_bishop = 34;
constexpr int32_t white_rook = 65, black_rook = 66;
constexpr int32_t white_queen = 97, black_queen = 98;
constexpr int32_t white_king = 129, black_king = 130;

// kind12: the twelve kinds; kind XOR 1 swaps the colour, kind >> 1 is the type.
constexpr int32_t kind_count_max = 12;
constexpr int32_t kind_white_pawn = 0, kind_black_pawn = 1;
constexpr int32_t kind_white_knight = 2, kind_black_knight = 3;
constexpr int32_t kind_white_bishop = 4, kind_black_bishop = 5;
constexpr int32_t kind_white_rook = 6, kind_black_rook = 7;
constexpr int32_t kind_white_queen = 8, kind_black_queen = 9;
constexpr int32_t kind_white_king = 10, kind_black_king = 11;

// piece_grade values.
constexpr int32_t grade_pawn = 0, grade_knight = 1, grade_bishop = 2, grade_rook = 3,
                  grade_queen = 4, grade_king = 5;

// Step lists, zero-terminated; generators walk them in this order.
inline constexpr int32_t knight_steps[9] = {-33, -31, -18, -14, 14, 18, 31, 33, 0};
inline constexpr int32_t bishop_steps[5] = {-17, -15, 15, 17, 0};
inline constexpr int32_t rook_steps[5] = {-16, -1, 1, 16, 0};
inline constexpr int32_t queen_steps[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};
inline constexpr int32_t king_steps[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};

inline constexpr int32_t pawn_step_by_colour[2] = {16, -16};
inline constexpr int32_t pawn_by_colour[2] = {white_pawn, black_pawn};
// By the promotion index of a move code: knight, bishop, rook, queen.
inline constexpr int32_t promote_type_by_code[4] = {knight_bit, bishop_bit, rook_bit, queen_bits};
inline constexpr char piece_letters[] = "PpNnBbRrQqKk";
inline constexpr int32_t piece_by_kind12[12] = {5, 10, 17, 18, 33, 34, 65, 66, 97, 98, 129, 130};

extern int32_t kind12_by_piece[256];
extern int32_t piece_grade[256];
extern const int32_t* piece_step_list[256];

void piece_init();
char piece_to_char(int piece);

inline bool piece_is_ok(int32_t piece) {
    return piece >= 0 && piece < 256 && kind12_by_piece[piece] >= 0;
}
constexpr bool piece_is_pawn(int32_t piece) {
    return (piece & pawn_bits) != 0;
}
constexpr bool piece_is_slider(int32_t piece) {
    return (piece & queen_bits) != 0;
}
constexpr bool piece_is_king(int32_t piece) {
    return (piece & king_bit) != 0;
}
// For a piece code only (not empty, not off board).
constexpr int32_t piece_colour(int32_t piece) {
    return (piece & colour_bits) - 1;
}
// The colour bit of a colour's codes.
constexpr int32_t colour_bit(int32_t colour) {
    return colour + 1;
}
constexpr bool piece_has_colour(int32_t piece, int32_t colour) {
    return (piece & (colour + 1)) != 0;
}
