/*
 * Plays a move on a board in place and takes it back. move_do saves the old state in the undo
 * record, updates clock, rights and keys, removes a captured man, and then moves or promotes;
 * move_undo returns the men in the opposite order and copies the saved values back. Both go
 * through remove_man, put_man and move_man, which keep the square array, the zero-ended lists and
 * each man's index in them in step. Undo records must be used last in, first out, and move_do_init
 * must run before the first move.
 */
#include "move_do.h"

#include <cassert>

#include "hash.h"
#include "pawn.h"
#include "piece.h"
#include "pst.h"
#include "square.h"

int32_t move_do_rights_keep[256];

void move_do_init() {
    // A square keeps all four rights by default; the bits cleared below are those lost when a king
    // or rook square is left or entered. Before this runs the table is all zeros, and the first
    // move would drop every right.
    for (int32_t square = 0; square < square_count; square++) move_do_rights_keep[square] = 15;
    move_do_rights_keep[square_e1] = 15 & ~(castle_white_king_side | castle_white_queen_side);
    move_do_rights_keep[square_h1] = 15 & ~castle_white_king_side;
    move_do_rights_keep[square_a1] = 15 & ~castle_white_queen_side;
    move_do_rights_keep[square_e8] = 15 & ~(castle_black_king_side | castle_black_queen_side);
    move_do_rights_keep[square_h8] = 15 & ~castle_black_king_side;
    move_do_rights_keep[square_a8] = 15 & ~castle_black_queen_side;
}

namespace {

// Pawns have a list apart from the pieces. In the piece list the king stays at index 0, which the
// promotion code in move_do relies on.
inline int32_t* list_of(board_t* board, int32_t piece, int32_t colour) {
    return piece_is_pawn(piece) ? board->pawn_list[colour] : board->piece_list[colour];
}

inline int32_t* length_of(board_t* board, int32_t piece, int32_t colour) {
    return piece_is_pawn(piece) ? &board->pawn_list_len[colour] : &board->piece_list_len[colour];
}

// XOR serves for both setting and clearing: a pawn that arrives flips its bit on and one that
// leaves flips it off, so each change must be made exactly once.
inline void flip_rank_bit(board_t* board, int32_t colour, int32_t square) {
    board->pawn_rank_bits[colour][square_column(square)] ^=
        rank_bit[square_relative_row(square, colour)];
}

// Takes the man off square; its followers in the list move up one place.
inline void remove_man(board_t* board, int32_t square, bool update) {
    const int32_t piece = board->content[square];
    assert(piece_is_ok(piece));
    const int32_t colour = piece_colour(piece);
    const int32_t kind = kind12_by_piece[piece];
    int32_t* list = list_of(board, piece, colour);
    int32_t* length = length_of(board, piece, colour);

    board->content[square] = content_empty;
    const int32_t last = *length - 1;
    // Closing the gap keeps the order, and each follower's slot must go down with it, or a later
    // lookup would find the wrong index. For the last man the loop does not run.
    for (int32_t index = board->slot[square]; index < last; index++) {
        const int32_t next = list[index + 1];
        list[index] = next;
        board->slot[next] = index;
    }
    list[last] = 0;
    *length = last;
    board->slot[square] = -1;
    // The rank bits and the counts change even when update is false, as the undo record does not
    // hold them.
    if (piece_is_pawn(piece)) flip_rank_bit(board, colour, square);
    board->men_count--;
    board->kind_count[kind]--;

    if (update) {
        const int32_t sq64 = sq64_by_square[square];
        board->pst_opening -= piece_square_table[kind][sq64][phase_opening];
        board->pst_endgame -= piece_square_table[kind][sq64][phase_endgame];
        const uint64_t key = hash_piece_key(kind, sq64);
        board->position_key ^= key;
        if (piece_is_pawn(piece)) board->pawn_layout_key ^= key;
        // The count is already lowered here, while put_man takes one off its raised count, so both
        // use the same entry: going from 2 to 1 and from 1 back to 2 both XOR entry 1.
        board->composition_key ^= hash_composition_entry(kind, board->kind_count[kind]);
    }
}

// Puts a new man on the empty square at list index at; the entries from there
// on move down one place.
inline void put_man(board_t* board, int32_t piece, int32_t square, int32_t at, bool update) {
    assert(piece_is_ok(piece) && board->content[square] == content_empty);
    const int32_t colour = piece_colour(piece);
    const int32_t kind = kind12_by_piece[piece];
    int32_t* list = list_of(board, piece, colour);
    int32_t* length = length_of(board, piece, colour);

    board->content[square] = piece;
    const int32_t count = *length;
    assert(at >= 0 && at <= count);
    // Runs from the end so that no entry is overwritten before it is copied. With at equal to
    // count the man is simply appended.
    for (int32_t index = count; index > at; index--) {
        const int32_t moved = list[index - 1];
        list[index] = moved;
        board->slot[moved] = index;
    }
    // The list needs room for this 0 behind its last man, as loops over it stop there.
    list[count + 1] = 0;
    *length = count + 1;
    list[at] = square;
    board->slot[square] = at;
    if (piece_is_pawn(piece)) flip_rank_bit(board, colour, square);
    board->men_count++;
    board->kind_count[kind]++;

    if (update) {
        const int32_t sq64 = sq64_by_square[square];
        board->pst_opening += piece_square_table[kind][sq64][phase_opening];
        board->pst_endgame += piece_square_table[kind][sq64][phase_endgame];
        const uint64_t key = hash_piece_key(kind, sq64);
        board->position_key ^= key;
        if (piece_is_pawn(piece)) board->pawn_layout_key ^= key;
        board->composition_key ^= hash_composition_entry(kind, board->kind_count[kind] - 1);
    }
}

inline void move_man(board_t* board, int32_t from, int32_t to, int32_t piece, bool update) {
    assert(board->content[from] == piece && board->content[to] == content_empty);
    const int32_t colour = piece_colour(piece);
    board->content[to] = piece;
    board->content[from] = content_empty;
    // The man keeps its index, so the list order is untouched. Counts and composition_key stay as
    // they are too, because no man comes or goes.
    const int32_t index = board->slot[from];
    board->slot[to] = index;
    board->slot[from] = -1;
    list_of(board, piece, colour)[index] = to;
    if (piece_is_pawn(piece)) {
        flip_rank_bit(board, colour, from);
        flip_rank_bit(board, colour, to);
    }

    if (update) {
        const int32_t kind = kind12_by_piece[piece];
        const int32_t from64 = sq64_by_square[from], to64 = sq64_by_square[to];
        board->pst_opening += piece_square_table[kind][to64][phase_opening] -
                              piece_square_table[kind][from64][phase_opening];
        board->pst_endgame += piece_square_table[kind][to64][phase_endgame] -
                              piece_square_table[kind][from64][phase_endgame];
        const uint64_t key = hash_piece_key(kind, from64) ^ hash_piece_key(kind, to64);
        board->position_key ^= key;
        if (piece_is_pawn(piece)) board->pawn_layout_key ^= key;
    }
}

// The rook's squares of a castling, by the king's destination; false for
// destinations that move no rook.
inline bool castle_rook_squares(int32_t king_to, int32_t* rook_from, int32_t* rook_to) {
    switch (king_to) {
        case square_g1:
            *rook_from = square_h1;
            *rook_to = square_f1;
            return true;
        case square_c1:
            *rook_from = square_a1;
            *rook_to = square_d1;
            return true;
        case square_g8:
            *rook_from = square_h8;
            *rook_to = square_f8;
            return true;
        case square_c8:
            *rook_from = square_a8;
            *rook_to = square_d8;
            return true;
        default:
            return false;
    }
}

// Past the capacity only if a caller plays a very long game without trimming:
// keep the recent entries rather than write beyond the array.
// The trim may lower the clock (to fit the kept entries); the undo record
// must not bring back a clock that the history no longer covers.
[[gnu::cold, gnu::noinline]] void make_history_room(board_t* board, undo_record_t* undo) {
    board_trim_history(board);
    assert(board->key_history_len < key_history_capacity);
    if (undo->halfmove_clock > board->halfmove_clock) undo->halfmove_clock = board->halfmove_clock;
}

}  // namespace

// Moves one man to an empty square and nothing more: side to move, clock, rights and history stay
// as they are.
void square_move(board_t* board, int from, int to, int piece, bool update) {
    move_man(board, from, to, piece, update);
}

void move_do(board_t* board, move_code_t move, undo_record_t* undo) {
    assert(board != nullptr && undo != nullptr);
    const int32_t from = move_from(move), to = move_to(move);
    const int32_t piece = board->content[from];
    const int32_t me = board->side_to_move, opponent = me ^ 1;
    assert(piece_is_ok(piece) && piece_colour(piece) == me);

    undo->was_capture = 0;
    undo->side_to_move = me;
    undo->castle_rights = board->castle_rights;
    undo->ep_target = board->ep_target;
    undo->halfmove_clock = board->halfmove_clock;
    undo->material_change_square = board->material_change_square;
    undo->last_mover = board->last_mover;
    undo->pst_opening = board->pst_opening;
    undo->pst_endgame = board->pst_endgame;
    undo->position_key = board->position_key;
    undo->pawn_layout_key = board->pawn_layout_key;
    undo->composition_key = board->composition_key;

    board->last_mover = piece;

    // Must come after the clock is saved, since the trim may lower the saved value, and before the
    // key is written.
    if (board->key_history_len >= key_history_capacity) [[unlikely]]
        make_history_room(board, undo);
    // The key goes in before the move changes it, so the history holds the positions that were
    // left.
    board->key_history[board->key_history_len++] = board->position_key;

    board->side_to_move = opponent;
    board->position_key ^= hash_turn_key();

    // Both squares count: a rook that goes from h1 to take on h8 ends White's and Black's
    // king-side rights together.
    const int32_t rights =
        board->castle_rights & move_do_rights_keep[from] & move_do_rights_keep[to];
    // Rights can only be lost here, so the XOR of old and new is the set just lost.
    board->position_key ^= hash_castling_keys[board->castle_rights ^ rights];
    board->castle_rights = rights;

    if (board->ep_target != 0) {
        board->position_key ^= hash_ep_key(board->ep_target);
        board->ep_target = 0;
    }

    const bool pawn_move = piece_is_pawn(piece);
    if (pawn_move) {
        const int32_t delta = to - from;
        // Only when an enemy pawn could take en passant: the PolyGlot rule.
        if ((delta == 32 || delta == -32) && (board->content[to - 1] == pawn_by_colour[opponent] ||
                                              board->content[to + 1] == pawn_by_colour[opponent])) {
            board->ep_target = (from + to) / 2;
            board->position_key ^= hash_ep_key(to);
        }
        board->halfmove_clock = 0;
    } else {
        board->halfmove_clock++;
    }
    board->material_change_square = 0;

    // En passant takes a man that is not on the destination; flipping the bit of value 16 gives
    // the square one rank away on the same file.
    const int32_t taken = move_is_en_passant(move) ? (to ^ 16) : to;
    if (board->content[taken] != content_empty) {
        undo->was_capture = 1;
        undo->taken_square = taken;
        undo->taken_piece = board->content[taken];
        // Read before remove_man sets it to -1; move_undo needs it to put the man back at the same
        // index.
        undo->taken_slot = board->slot[taken];
        remove_man(board, taken, true);
        board->halfmove_clock = 0;
        board->material_change_square = to;
    }

    if (move_is_promotion(move)) {
        undo->promoted_pawn_slot = board->slot[from];
        remove_man(board, from, true);
        const int32_t promoted = promote_type_by_code[move_promo_index(move)] |
                                 (square_rank(to) == 7 ? white_bit : black_bit);
        // After the men of its own grade and the higher ones; the king at index
        // 0 always stops the walk.
        const int32_t* list = board->piece_list[me];
        // Starts behind the last man. If only the last of four men has a smaller code than the new
        // piece, at goes from 4 to 3 and the new piece is put in before that man.
        int32_t at = board->piece_list_len[me];
        while (board->content[list[at - 1]] < promoted) at--;
        put_man(board, promoted, to, at, true);
        board->material_change_square = to;
        return;
    }

    move_man(board, from, to, piece, true);

    if (move_is_castle(move)) {
        int32_t rook_from, rook_to;
        if (castle_rook_squares(to, &rook_from, &rook_to)) {
            move_man(board, rook_from, rook_to, colour_bit(me) | rook_bit, true);
        }
    }
}

void move_undo(board_t* board, move_code_t move, const undo_record_t* undo) {
    assert(board != nullptr && undo != nullptr);
    const int32_t from = move_from(move), to = move_to(move);
    const int32_t me = undo->side_to_move;

    // The men go back in the reverse order of move_do: the mover has to leave its destination
    // before a man captured there can be put on it.
    if (move_is_promotion(move)) {
        remove_man(board, to, false);
        put_man(board, pawn_by_colour[me], from, undo->promoted_pawn_slot, false);
    } else {
        if (move_is_castle(move)) {
            int32_t rook_from, rook_to;
            if (castle_rook_squares(to, &rook_from, &rook_to)) {
                move_man(board, rook_to, rook_from, colour_bit(me) | rook_bit, false);
            }
        }
        // No update is asked for in this function, because the scores and keys are copied from the
        // record below.
        move_man(board, to, from, board->content[to], false);
    }

    if (undo->was_capture)
        put_man(board, undo->taken_piece, undo->taken_square, undo->taken_slot, false);

    // Drops the key that move_do added; position_key itself comes from the record, not from the
    // history.
    board->key_history_len--;
    board->side_to_move = undo->side_to_move;
    board->castle_rights = undo->castle_rights;
    board->ep_target = undo->ep_target;
    board->halfmove_clock = undo->halfmove_clock;
    board->material_change_square = undo->material_change_square;
    board->last_mover = undo->last_mover;
    board->pst_opening = undo->pst_opening;
    board->pst_endgame = undo->pst_endgame;
    board->position_key = undo->position_key;
    board->pawn_layout_key = undo->pawn_layout_key;
    board->composition_key = undo->composition_key;
}
