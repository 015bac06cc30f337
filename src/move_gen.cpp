/*
 * Turns a board into a list of moves for the side to move. The add_ functions append pseudo-legal
 * moves by following each man's steps over the board, and gen_moves clears the list and chains
 * three of them. add_quiet_moves and add_captures divide the moves of add_moves between them, so a
 * change to how men move has to be made in all three. gen_legal_moves hands a side in check to the
 * evasion generator and otherwise filters the output of gen_moves through pseudo_is_legal.
 */
#include "move_gen.h"

#include <cassert>

#include "attack.h"
#include "move.h"
#include "move_evasion.h"
#include "move_legal.h"
#include "piece.h"
#include "square.h"

namespace {

// Generation never checks the capacity itself: list_add stops a list at
// move_list_limit, which only positions set up with many promoted pieces reach.

inline int32_t code(int32_t from, int32_t to) {
    // The target fills the low six bits and the origin the six above, both counted from a1 along
    // the ranks: e2e4 is 12 << 6 | 28 = 796.
    return (sq64_by_square[from] << 6) | sq64_by_square[to];
}

// Promotion order: queen, knight, rook, bishop.
inline void push_promotions(move_list_t* list, int32_t move) {
    list_add(list, move | move_promote_queen);
    list_add(list, move | move_promote_knight);
    list_add(list, move | move_promote_rook);
    list_add(list, move | move_promote_bishop);
}

inline void push_pawn_move(move_list_t* list, int32_t from, int32_t to) {
    if (square_end_rank[to]) {
        push_promotions(list, code(from, to));
    } else {
        list_add(list, code(from, to));
    }
}

// The row as the given colour counts it, so that one test against row_second or row_seventh serves
// both sides.
inline int32_t relative_row(int32_t square, int32_t colour) {
    return (square >> 4) ^ rank_flip_by_colour[colour];
}

}  // namespace

// The walks have no bounds test. They rely on squares beyond the edge being neither content_empty
// nor marked with the enemy bit, so that a slider stops there and nothing is added.
void add_moves(move_list_t* list, const board_t* board) {
    const int32_t me = board->side_to_move;
    const int32_t enemy = colour_bit(me ^ 1);
    const int32_t* content = board->content;

    for (const int32_t* square = board->piece_list[me]; *square != 0; square++) {
        const int32_t from = *square;
        const int32_t piece = content[from];
        const int32_t base = sq64_by_square[from] << 6;
        const int32_t* step = piece_step_list[piece];
        if (piece_is_slider(piece)) {
            for (; *step != 0; step++) {
                const int32_t delta = *step;
                int32_t to = from + delta;
                for (; content[to] == content_empty; to += delta)
                    list_add(list, base | sq64_by_square[to]);
                // The walk ended on the first occupied square: an enemy man there gives one more
                // move, an own man or the edge none.
                if (content[to] & enemy) list_add(list, base | sq64_by_square[to]);
            }
        } else {
            for (; *step != 0; step++) {
                const int32_t to = from + *step;
                if (content[to] == content_empty || (content[to] & enemy))
                    list_add(list, base | sq64_by_square[to]);
            }
        }
    }

    const int32_t forward = pawn_step_by_colour[me];
    for (const int32_t* square = board->pawn_list[me]; *square != 0; square++) {
        const int32_t from = *square;
        const int32_t ahead = from + forward;
        // A diagonal step needs an enemy man on the square. The en-passant target is empty and
        // fails this test, so add_en_passant_captures handles it.
        if (content[ahead - 1] & enemy) push_pawn_move(list, from, ahead - 1);
        if (content[ahead + 1] & enemy) push_pawn_move(list, from, ahead + 1);
        if (content[ahead] == content_empty) {
            push_pawn_move(list, from, ahead);
            // Nested under the single step because a double step needs both squares free: a man on
            // e3 stops e2 from reaching e4 as well.
            if (relative_row(from, me) == row_second && content[ahead + forward] == content_empty) {
                list_add(list, code(from, ahead + forward));
            }
        }
    }
}

void gen_moves(move_list_t* list, const board_t* board) {
    // The add_ functions only append, so whatever the list held before must be dropped here.
    list->count = 0;
    add_moves(list, board);
    add_en_passant_captures(list, board);
    add_castle_moves(list, board);
}

void add_en_passant_captures(move_list_t* list, const board_t* board) {
    const int32_t target = board->ep_target;
    if (target == 0) return;
    const int32_t me = board->side_to_move;
    // The pawn to be taken stands here and its captors beside it: for White taking on e6 this is
    // e5, and f5 is tried before d5.
    const int32_t behind = target - pawn_step_by_colour[me];
    const int32_t pawn = pawn_by_colour[me];
    if (board->content[behind + 1] == pawn)
        list_add(list, code(behind + 1, target) | move_kind_en_passant);
    if (board->content[behind - 1] == pawn)
        list_add(list, code(behind - 1, target) | move_kind_en_passant);
}

void add_castle_moves(move_list_t* list, const board_t* board) {
    // The rights vouch for king and rook on their squares; the king's own
    // square and its destination are left to the caller and pseudo_is_legal.
    const int32_t* content = board->content;
    const int32_t rights = board->castle_rights;
    if (board->side_to_move == colour_white) {
        // f1 is tested for attack here but g1 only for being empty; pseudo_is_legal later finds an
        // attack on g1, the king's target.
        if ((rights & castle_white_king_side) && content[square_f1] == content_empty &&
            content[square_g1] == content_empty && !is_attacked(board, square_f1, colour_black)) {
            list_add(list, code(square_e1, square_g1) | move_kind_castle);
        }
        // Only the rook crosses b1, so that square must be empty but may be attacked.
        if ((rights & castle_white_queen_side) && content[square_d1] == content_empty &&
            content[square_c1] == content_empty && content[square_b1] == content_empty &&
            !is_attacked(board, square_d1, colour_black)) {
            list_add(list, code(square_e1, square_c1) | move_kind_castle);
        }
    } else {
        if ((rights & castle_black_king_side) && content[square_f8] == content_empty &&
            content[square_g8] == content_empty && !is_attacked(board, square_f8, colour_white)) {
            list_add(list, code(square_e8, square_g8) | move_kind_castle);
        }
        if ((rights & castle_black_queen_side) && content[square_d8] == content_empty &&
            content[square_c8] == content_empty && content[square_b8] == content_empty &&
            !is_attacked(board, square_d8, colour_white)) {
            list_add(list, code(square_e8, square_c8) | move_kind_castle);
        }
    }
}

void add_quiet_moves(move_list_t* list, const board_t* board) {
    const int32_t me = board->side_to_move;
    const int32_t* content = board->content;

    for (const int32_t* square = board->piece_list[me]; *square != 0; square++) {
        const int32_t from = *square;
        const int32_t piece = content[from];
        const int32_t base = sq64_by_square[from] << 6;
        const int32_t* step = piece_step_list[piece];
        if (piece_is_slider(piece)) {
            for (; *step != 0; step++) {
                const int32_t delta = *step;
                // Ends at the first occupied square, whoever holds it, since taking belongs to
                // add_captures.
                for (int32_t to = from + delta; content[to] == content_empty; to += delta) {
                    list_add(list, base | sq64_by_square[to]);
                }
            }
        } else {
            for (; *step != 0; step++) {
                const int32_t to = from + *step;
                if (content[to] == content_empty) list_add(list, base | sq64_by_square[to]);
            }
        }
    }

    const int32_t forward = pawn_step_by_colour[me];
    for (const int32_t* square = board->pawn_list[me]; *square != 0; square++) {
        const int32_t from = *square;
        const int32_t row = relative_row(from, me);
        const int32_t ahead = from + forward;
        // A step from the seventh row promotes, and add_captures lists it. A blocked pawn has no
        // double step either, so one test of ahead covers both.
        if (row == row_seventh || content[ahead] != content_empty) continue;
        list_add(list, code(from, ahead));
        if (row == row_second && content[ahead + forward] == content_empty)
            list_add(list, code(from, ahead + forward));
    }
}

void add_captures(move_list_t* list, const board_t* board) {
    const int32_t me = board->side_to_move;
    const int32_t enemy = colour_bit(me ^ 1);
    const int32_t* content = board->content;

    for (const int32_t* square = board->piece_list[me]; *square != 0; square++) {
        const int32_t from = *square;
        const int32_t piece = content[from];
        const int32_t base = sq64_by_square[from] << 6;
        const int32_t* step = piece_step_list[piece];
        if (piece_is_slider(piece)) {
            for (; *step != 0; step++) {
                const int32_t delta = *step;
                int32_t to = from + delta;
                while (content[to] == content_empty) to += delta;
                if (content[to] & enemy) list_add(list, base | sq64_by_square[to]);
            }
        } else {
            for (; *step != 0; step++) {
                const int32_t to = from + *step;
                if (content[to] & enemy) list_add(list, base | sq64_by_square[to]);
            }
        }
    }

    const int32_t forward = pawn_step_by_colour[me];
    for (const int32_t* square = board->pawn_list[me]; *square != 0; square++) {
        const int32_t from = *square;
        const int32_t ahead = from + forward;
        if (content[ahead - 1] & enemy) push_pawn_move(list, from, ahead - 1);
        if (content[ahead + 1] & enemy) push_pawn_move(list, from, ahead + 1);
        // Promotions without capture belong here because add_quiet_moves skips them.
        if (relative_row(from, me) == row_seventh && content[ahead] == content_empty) {
            push_promotions(list, code(from, ahead));
        }
    }
}

void gen_legal_moves(move_list_t* list, board_t* board) {
    checkers_t checkers;
    attack_set(&checkers, board);
    if (checkers.count > 0) {
        // These are already tested for legality, and the filter below assumes a side not in check,
        // hence the early return.
        gen_legal_evasions(list, board, &checkers);
        return;
    }
    gen_moves(list, board);
    // list_filter with pseudo_is_legal, without copying the scores, which no
    // generator sets.
    int32_t kept = 0;
    for (int32_t index = 0; index < list->count; index++) {
        const int32_t move = list->moves[index];
        // kept never exceeds index, so only entries already read are overwritten. If entry 1 of 0
        // to 3 is illegal, entry 2 moves to 1, entry 3 to 2, and the count becomes 3.
        if (pseudo_is_legal(move, board)) list->moves[kept++] = static_cast<uint16_t>(move);
    }
    list->count = kept;
}
