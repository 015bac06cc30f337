/*
 * Fills the 256-entry tables that turn a piece code into its kind, grade and step list.
 * piece_to_char and piece_is_ok read the kind table, so piece_init must run before them.
 */
#include "piece.h"

int32_t kind12_by_piece[256];
int32_t piece_grade[256];
const int32_t* piece_step_list[256];

void piece_init() {
    for (int32_t piece = 0; piece < 256; piece++) {
        kind12_by_piece[piece] = -1;
        piece_grade[piece] = -1;
        piece_step_list[piece] = nullptr;
    }
    for (int32_t kind = 0; kind < 12; kind++) {
        kind12_by_piece[piece_by_kind12[kind]] = kind;
        piece_grade[piece_by_kind12[kind]] = kind >> 1;
    }
    // Counting from one colour bit to the other works because they are 1 and 2. Pawn codes keep a
    // null step list.
    for (int32_t colour_bit_value = white_bit; colour_bit_value <= black_bit; colour_bit_value++) {
        piece_step_list[knight_bit | colour_bit_value] = knight_steps;
        piece_step_list[bishop_bit | colour_bit_value] = bishop_steps;
        piece_step_list[rook_bit | colour_bit_value] = rook_steps;
        piece_step_list[queen_bits | colour_bit_value] = queen_steps;
        piece_step_list[king_bit | colour_bit_value] = king_steps;
    }
}

char piece_to_char(int piece) {
    assert(piece_is_ok(piece));
    // Out-of-range codes give '?' rather than reading outside the letters.
    if (piece < 0 || piece >= 256 || kind12_by_piece[piece] < 0) return '?';
    return piece_letters[kind12_by_piece[piece]];
}
