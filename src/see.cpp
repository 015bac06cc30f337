/*
 * Values a series of captures on one square while the board itself stays unchanged. see_move lists
 * the attackers of the destination for each colour, takes the mover out and lets see_rec alternate
 * the sides from there. A man leaves its list when it captures, and alists_hidden then adds the
 * slider that stood behind it, so the lists alone carry the state of the exchange and are used up
 * by it.
 */
#include "see.h"

#include <cassert>
#include <initializer_list>

#include "attack.h"
#include "move.h"
#include "piece.h"
#include "square.h"
#include "value.h"

namespace {

// A pawn capturing onto an end rank promotes; the exchange counts it as a queen.
constexpr int32_t promotion_gain = value_queen - value_pawn;

// Keeps the list by descending piece code; a new man goes after the men of
// its own code, so it is taken before them.
inline void alist_add(attacker_list_t* alist, const board_t* board, int32_t square) {
    assert(alist->count >= 0 && alist->count < attacker_list_capacity);
    const int32_t piece = board->content[square];
    int32_t index = alist->count;
    while (index > 0 && board->content[alist->squares[index - 1]] < piece) {
        alist->squares[index] = alist->squares[index - 1];
        index--;
    }
    alist->squares[index] = square;
    alist->count++;
}

inline void alist_remove(attacker_list_t* alist, int32_t square) {
    int32_t index = 0;
    while (index < alist->count && alist->squares[index] != square) index++;
    // A pawn that moved straight ahead does not attack its destination, so it is not in the list
    // and nothing is removed.
    if (index == alist->count) return;
    for (; index + 1 < alist->count; index++) alist->squares[index] = alist->squares[index + 1];
    alist->count--;
}

inline int32_t alist_pop(attacker_list_t* alist) {
    assert(alist->count > 0);
    return alist->squares[--alist->count];
}

// Every man of colour that reaches to on the unchanged board, pawns last.
void alist_build(attacker_list_t* alist, const board_t* board, int32_t colour, int32_t to) {
    for (const int32_t* square = board->piece_list[colour]; *square != 0; square++) {
        if (attack_reaches(board, *square, to)) alist_add(alist, board, *square);
    }
    const int32_t pawn = pawn_by_colour[colour];
    // A capturing pawn stands one row back and one file aside: for a white capture on e4 (120) the
    // cells are 105 (f3) and 103 (d3).
    const int32_t behind = to - pawn_step_by_colour[colour];
    for (const int32_t from : {behind + 1, behind - 1}) {
        if (board->content[from] == pawn) alist_add(alist, board, from);
    }
}

}  // namespace

void alists_hidden(attacker_list_t alists[2], const board_t* board, int from, int to) {
    const int32_t step = attack_line_step[to - from + delta_offset];
    // No line joins the two squares, as after a knight's jump, so the departure unmasks nothing.
    if (step == 0) return;
    int32_t square = from - step;
    while (board->content[square] == content_empty) square -= step;
    const int32_t piece = board->content[square];
    // Off-board cells carry no slider bit.
    if (piece & attack_step_mask[step + attack_step_offset])
        alist_add(&alists[piece_colour(piece)], board, square);
}

int see_rec(attacker_list_t alists[2], const board_t* board, int colour, int to, int value_on_to) {
    if (alists[colour].count == 0) return 0;
    const int32_t from = alist_pop(&alists[colour]);
    alists_hidden(alists, board, from, to);
    // The man to be taken is a king, which ends the exchange. Returning the full king value makes
    // the king's own capture a loss, so the other side declines it.
    if (value_on_to == value_king) return value_king;
    int32_t value = piece_value[board->content[from]];
    if (value == value_pawn && square_end_rank[to]) {
        value_on_to += promotion_gain;
        value = value_queen;
    }
    // If a man worth 300 is taken by one worth 500 that is then lost for nothing more, the gain is
    // 300 - 500 = -200; the side declines instead and gets 0.
    const int32_t gain = value_on_to - see_rec(alists, board, colour ^ 1, to, value);
    return gain > 0 ? gain : 0;
}

int see_move(int move, const board_t* board) {
    const int32_t from = move_from(move), to = move_to(move);
    int32_t piece = board->content[from];
    assert(piece_is_ok(piece));
    const int32_t me = piece_colour(piece), opponent = me ^ 1;
    if (move_is_promotion(move)) {
        piece = promote_type_by_code[move_promo_index(move)] |
                (square_rank(to) == 7 ? white_bit : black_bit);
    }
    int32_t value_moved = piece_value[piece];

    attacker_list_t alists[2];
    alists[0].count = 0;
    alists[1].count = 0;
    alists_hidden(alists, board, from, to);

    int32_t value_taken = piece_value[board->content[to]];
    if (move_is_promotion(move)) value_taken += value_moved - value_pawn;
    if (move_is_en_passant(move)) {
        value_taken = value_pawn;
        // The captured pawn stands beside the origin, not on to: for e6 (152), 152 ^ 16 is 136,
        // which is e5. Its removal can open the file behind it.
        alists_hidden(alists, board, to ^ 16, to);
    }

    alist_build(&alists[opponent], board, opponent, to);
    if (alists[opponent].count == 0) return value_taken;
    alist_build(&alists[me], board, me, to);
    // The unchanged board still shows the mover on its origin, from where it must not capture a
    // second time.
    alist_remove(&alists[me], from);

    const int32_t first = alist_pop(&alists[opponent]);
    alists_hidden(alists, board, first, to);
    if (value_moved == value_king) return value_taken - value_king;

    int32_t value = piece_value[board->content[first]];
    if (value == value_pawn && square_end_rank[to]) {
        value_moved += promotion_gain;
        value = value_queen;
    }
    int32_t gain = value_moved - see_rec(alists, board, me, to, value);
    if (gain < 0) gain = 0;
    return value_taken - gain;
}
