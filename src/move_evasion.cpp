/*
 * Finds the moves that answer a check, or only tells whether one exists. gen_evasions tries king
 * steps first and then, against a single checker, captures of it and blocks between it and the
 * king. Each candidate ends in found, which stores the move or, with stop, ends the search by
 * returning true. With legal set, is_attacked tests king steps, is_pinned the other men and
 * pseudo_is_legal en passant.
 */
#include "move_evasion.h"

#include <cassert>
#include <initializer_list>

#include "move.h"
#include "move_legal.h"
#include "piece.h"
#include "square.h"

namespace {

// Returns true when the caller only asks whether an evasion exists.
inline bool found(move_list_t* list, int32_t move, bool stop) {
    if (stop) return true;
    const int32_t count = list->count;
    list->moves[count] = static_cast<uint16_t>(move);
    // At move_list_limit the count stays put, so further moves rewrite the entry at that index.
    list->count = count + (count < move_list_limit);
    return false;
}

inline int32_t code(int32_t from, int32_t to) {
    return (sq64_by_square[from] << 6) | sq64_by_square[to];
}

// A pawn move onto an end rank is found as four promotions, queen first.
inline bool found_pawn_move(move_list_t* list, int32_t from, int32_t to, bool stop) {
    const int32_t move = code(from, to);
    if (!square_end_rank[to]) return found(list, move, stop);
    // Without stop each call returns false, so the chain runs on and stores all four; with stop
    // the first call ends it.
    return found(list, move | move_promote_queen, stop) ||
           found(list, move | move_promote_knight, stop) ||
           found(list, move | move_promote_rook, stop) ||
           found(list, move | move_promote_bishop, stop);
}

// On a line to the own king with nothing between, and an enemy slider of
// that line right behind.
inline bool is_pinned(const board_t* board, int32_t square, int32_t king, int32_t enemy) {
    const int32_t* content = board->content;
    // A pinned man is refused whatever its target: it already shields the king in one direction,
    // while the checker and the blocking squares lie in another.
    const int32_t step = attack_line_step[king - square + delta_offset];
    if (step == 0) return false;
    int32_t at = square + step;
    while (content[at] == content_empty) at += step;
    if (at != king) return false;
    at = square - step;
    while (content[at] == content_empty) at -= step;
    return (content[at] & enemy) != 0 &&
           (content[at] & attack_step_mask[step + attack_step_offset]) != 0;
}

}  // namespace

bool gen_evasions(move_list_t* list, board_t* board, const checkers_t* checkers, bool legal,
                  bool stop) {
    assert(checkers->count >= 1 && checkers->count <= 2);
    list->count = 0;
    const int32_t me = board->side_to_move, opponent = me ^ 1;
    const int32_t enemy = colour_bit(opponent);
    const int32_t king = board->piece_list[me][0];
    const int32_t forward = pawn_step_by_colour[me];
    const int32_t pawn = pawn_by_colour[me];
    const int32_t* content = board->content;

    // King steps; a step straight away from a checking slider stays on its
    // line, though the king's own body hides that from is_attacked.
    for (const int32_t* step = king_steps; *step != 0; step++) {
        const int32_t delta = *step;
        // The steps point from the king towards the checker: with a rook to the king's right the
        // step is 1, so delta -1 is refused. A zero step refuses nothing, as the loop ends before
        // delta 0.
        if (delta == -checkers->steps[0] || delta == -checkers->steps[1]) continue;
        const int32_t to = king + delta;
        if (content[to] != content_empty && (content[to] & enemy) == 0) continue;
        if (legal && is_attacked(board, to, opponent)) continue;
        if (found(list, code(king, to), stop)) return true;
    }
    if (checkers->count >= 2) return false;

    const int32_t checker = checkers->squares[0];
    const int32_t line = checkers->steps[0];

    // Pawns taking the checker.
    for (const int32_t from : {checker - forward + 1, checker - forward - 1}) {
        if (content[from] == pawn && (!legal || !is_pinned(board, from, king, enemy))) {
            if (found_pawn_move(list, from, checker, stop)) return true;
        }
    }

    // The checker is the pawn that has just stepped two squares.
    const int32_t target = board->ep_target;
    if (target != 0 && (target ^ 16) == checker) {
        for (const int32_t from : {target - forward + 1, target - forward - 1}) {
            if (content[from] != pawn) continue;
            const int32_t move = code(from, target) | move_kind_en_passant;
            // is_pinned reckons with one man leaving, but here the captured pawn goes too, so the
            // move gets the full test.
            if (!legal || pseudo_is_legal(move, board)) {
                if (found(list, move, stop)) return true;
            }
        }
    }

    // Pieces taking the checker.
    for (const int32_t* square = board->piece_list[me] + 1; *square != 0; square++) {
        const int32_t from = *square;
        if (attack_reaches(board, from, checker) &&
            (!legal || !is_pinned(board, from, king, enemy))) {
            if (found(list, code(from, checker), stop)) return true;
        }
    }

    // Interpositions, nearest to the king first.
    if (line == 0) return false;
    // A zero line had to return above, since it would never advance here. With a slider next to
    // the king, between equals checker at once and nothing is added.
    for (int32_t between = king + line; between != checker; between += line) {
        const int32_t behind = between - forward;
        // Squares between are empty, so a pawn can only push there: one step from behind, or two
        // if behind is empty and between is on its fourth row. For White blocking on e4, that
        // means a pawn on e3, or else on e2.
        if (content[behind] == pawn) {
            if (!legal || !is_pinned(board, behind, king, enemy)) {
                if (found_pawn_move(list, behind, between, stop)) return true;
            }
        } else if (content[behind] == content_empty &&
                   square_relative_row(between, me) == row_fourth &&
                   content[behind - forward] == pawn) {
            if (!legal || !is_pinned(board, behind - forward, king, enemy)) {
                if (found(list, code(behind - forward, between), stop)) return true;
            }
        }
        for (const int32_t* square = board->piece_list[me] + 1; *square != 0; square++) {
            const int32_t from = *square;
            if (attack_reaches(board, from, between) &&
                (!legal || !is_pinned(board, from, king, enemy))) {
                if (found(list, code(from, between), stop)) return true;
            }
        }
    }
    // With stop this means that no evasion was found, which is mate if legal was set.
    return false;
}

void gen_legal_evasions(move_list_t* list, board_t* board, const checkers_t* checkers) {
    gen_evasions(list, board, checkers, true, false);
}
