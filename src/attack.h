// Geometry by square difference, and the attack and check tests.
#pragma once

#include <cassert>
#include <cstdint>

#include "board.h"
#include "piece.h"
#include "square.h"

// All by difference + delta_offset.
extern int32_t attack_line_step[delta_count];
extern int32_t attack_any_step[delta_count];
extern int32_t attack_piece_mask[delta_count];
// By step + 17.
constexpr int32_t attack_step_offset = 17;
extern int32_t attack_step_mask[35];
// 0 knight, 1 bishop, 2 rook, 3 queen, -1 otherwise.
extern int32_t attack_piece_type[256];
// By attack type, king square - piece square + delta_offset; zero-terminated.
extern int32_t attack_zone_steps[4][256][4];

// The men checking the side to move; never more than two.
struct checkers_t {
    int32_t count;
    int32_t squares[3];
    int32_t steps[3];
};

void attack_init();
void attack_set(checkers_t* checkers, const board_t* board);

// The man on from reaches to (one step, or a ray clear up to to).
inline bool attack_reaches(const board_t* board, int32_t from, int32_t to) {
    assert(square_is_ok(from) && square_is_ok(to));
    const int32_t delta = to - from + delta_offset;
    if ((board->content[from] & attack_piece_mask[delta]) == 0) return false;
    const int32_t step = attack_any_step[delta];
    int32_t square = from + step;
    while (square != to) {
        if (board->content[square] != content_empty) return false;
        square += step;
    }
    return true;
}

inline bool is_attacked(const board_t* board, int32_t square, int32_t colour) {
    assert(square_is_ok(square));
    assert(colour == 0 || colour == 1);
    const int32_t pawn = pawn_by_colour[colour];
    const int32_t behind = square - pawn_step_by_colour[colour];
    if (board->content[behind + 1] == pawn || board->content[behind - 1] == pawn) return true;
    for (const int32_t* from = board->piece_list[colour]; *from != 0; from++) {
        if (attack_reaches(board, *from, square)) return true;
    }
    return false;
}

inline bool board_in_check(const board_t* board) {
    const int32_t colour = board->side_to_move;
    return is_attacked(board, board->piece_list[colour][0], colour ^ 1);
}
