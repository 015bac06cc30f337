/*
 * Finds non-capturing moves that leave the enemy king attacked. add_quiet_checks first collects
 * the own men that mask a slider and lists their moves off the line, then tries the remaining
 * pieces for squares from which they attack the king, and last the pawn steps. It reads the board
 * as it stands and does not test whether the own king is left attacked, so its moves are
 * pseudo-legal. Castlings are instead played and taken back by add_check, which is why
 * gen_quiet_checks needs a board it can change.
 */
#include "move_check.h"

#include <cassert>
#include <initializer_list>

#include "attack.h"
#include "move.h"
#include "move_do.h"
#include "move_gen.h"
#include "piece.h"
#include "square.h"

namespace {

// One blocker at most per line through the enemy king.
constexpr int32_t blocker_capacity = 8;

inline int32_t code(int32_t from, int32_t to) {
    return (sq64_by_square[from] << 6) | sq64_by_square[to];
}

inline int32_t line_step(int32_t from, int32_t to) {
    return attack_line_step[to - from + delta_offset];
}

// The walk from square toward king by the step that leads there meets no man.
inline bool clear_to(const int32_t* content, int32_t square, int32_t king) {
    // The square must already lie on a line with the king, which the caller learns from the piece
    // mask; the king itself then ends the walk if no other man does.
    const int32_t step = attack_any_step[king - square + delta_offset];
    int32_t at = square + step;
    while (content[at] == content_empty) at += step;
    return at == king;
}

}  // namespace

void add_quiet_checks(move_list_t* list, const board_t* board) {
    const int32_t me = board->side_to_move;
    const int32_t own = colour_bit(me);
    const int32_t king = board->piece_list[me ^ 1][0];
    const int32_t forward = pawn_step_by_colour[me];
    const int32_t pawn = pawn_by_colour[me];
    const int32_t* content = board->content;

    // Own men alone between an own slider and the enemy king: moving them off
    // the line discovers check.
    int32_t blockers[blocker_capacity + 1];
    int32_t blocker_count = 0;
    // Starts at index 1, since index 0 is the own king, and runs to the 0 that ends the list.
    // Pawns are in a list of their own.
    for (const int32_t* square = board->piece_list[me] + 1; *square != 0; square++) {
        const int32_t slider = *square;
        const int32_t piece = content[slider];
        if (!piece_is_slider(piece) ||
            (piece & attack_piece_mask[king - slider + delta_offset]) == 0)
            continue;
        const int32_t step = line_step(slider, king);
        int32_t at = slider + step;
        while (content[at] == content_empty) at += step;
        // An enemy man here is not ours to move, and if it is the king, the slider already gives
        // check.
        if ((content[at] & own) == 0) continue;
        const int32_t blocker = at;
        at += step;
        while (content[at] == content_empty) at += step;
        if (at == king && blocker_count < blocker_capacity) blockers[blocker_count++] = blocker;
    }
    // This 0 ends the loop below, which is why the array has one place more than the capacity.
    blockers[blocker_count] = 0;

    for (const int32_t* square = blockers; *square != 0; square++) {
        const int32_t from = *square;
        const int32_t piece = content[from];
        const int32_t line = line_step(king, from);
        if (piece_is_pawn(piece)) {
            // On the seventh rank its pushes are promotions, not quiet moves.
            const int32_t row = square_relative_row(from, me);
            const int32_t ahead = from + forward;
            if (row == row_seventh || content[ahead] != content_empty ||
                line_step(king, ahead) == line)
                continue;
            list_add(list, code(from, ahead));
            // A pawn whose first step left the line does not come back to it with a second one
            // straight ahead, so only the square's emptiness is tested.
            if (row == row_second && content[ahead + forward] == content_empty)
                list_add(list, code(from, ahead + forward));
        } else if (piece_is_slider(piece)) {
            // Off the line it discovers check, along it it checks itself.
            for (const int32_t* step = piece_step_list[piece]; *step != 0; step++) {
                for (int32_t to = from + *step; content[to] == content_empty; to += *step)
                    list_add(list, code(from, to));
            }
        } else {
            for (const int32_t* step = piece_step_list[piece]; *step != 0; step++) {
                const int32_t to = from + *step;
                // A knight's jump cannot stay on the line, but the own king can be a blocker too
                // and may step along it.
                if (content[to] == content_empty && line_step(king, to) != line)
                    list_add(list, code(from, to));
            }
        }
    }

    for (const int32_t* square = board->piece_list[me] + 1; *square != 0; square++) {
        const int32_t from = *square;
        bool is_blocker = false;
        for (int32_t index = 0; index < blocker_count; index++)
            is_blocker |= blockers[index] == from;
        // A blocker's moves off the line are in the list already; trying it here would add its
        // direct checks a second time.
        if (is_blocker) continue;
        const int32_t piece = content[from];
        if (piece_is_slider(piece)) {
            for (const int32_t* step = piece_step_list[piece]; *step != 0; step++) {
                for (int32_t to = from + *step; content[to] == content_empty; to += *step) {
                    if ((piece & attack_piece_mask[king - to + delta_offset]) &&
                        clear_to(content, to, king)) {
                        list_add(list, code(from, to));
                    }
                }
            }
        } else if (piece & knight_bit) {
            for (const int32_t* step = piece_step_list[piece]; *step != 0; step++) {
                const int32_t to = from + *step;
                if (content[to] == content_empty &&
                    (piece & attack_piece_mask[king - to + delta_offset])) {
                    list_add(list, code(from, to));
                }
            }
        }
    }

    // Pawn steps onto the squares from which a pawn attacks the king.
    for (const int32_t to : {king - forward + 1, king - forward - 1}) {
        // Such a pawn stands one file aside and two or three ranks from the king, on no line with
        // it, so it was not a blocker and its move is new to the list.
        if (content[to - forward] == pawn) {
            if (content[to] == content_empty) list_add(list, code(to - forward, to));
        } else if (content[to - 2 * forward] == pawn &&
                   square_relative_row(to - 2 * forward, me) == row_second &&
                   content[to - forward] == content_empty && content[to] == content_empty) {
            list_add(list, code(to - 2 * forward, to));
        }
    }
}

void gen_quiet_checks(move_list_t* list, board_t* board) {
    list->count = 0;
    add_quiet_checks(list, board);
    move_list_t castles;
    castles.count = 0;
    add_castle_moves(&castles, board);
    for (int32_t index = 0; index < castles.count; index++)
        add_check(list, castles.moves[index], board);
}

void add_check(move_list_t* list, int move, board_t* board) {
    undo_record_t undo;
    move_do(board, static_cast<move_code_t>(move), &undo);
    // After move_do the side to move is the opponent, so defender ^ 1 is the side that has just
    // moved.
    const int32_t defender = board->side_to_move;
    if (is_attacked(board, board->piece_list[defender][0], defender ^ 1)) list_add(list, move);
    move_undo(board, static_cast<move_code_t>(move), &undo);
}
