/*
 * Derives the redundant parts of a board from the men on its squares, and checks that they still
 * agree. board_init_list rebuilds lists, slots, counts, pawn rank bits, piece-square sums and
 * keys, and ends the process on an illegal position. board_is_ok works the same data out again and
 * compares, so a change to what one of them stores has to be matched in the other. Both read the
 * square, piece, hash and piece-square tables, which must be set up first. The remaining functions
 * copy a board, shorten its key history and test for mate.
 */
#include "board.h"

#include <cstring>

#include "attack.h"
#include "hash.h"
#include "list.h"
#include "move_evasion.h"
#include "pawn.h"
#include "pst.h"
#include "util.h"

// No padding, so equal records compare equal byte for byte.
static_assert(sizeof(board_t) == 2664 + 8 * (3 + key_history_capacity));

// The king and the pawns count among the 16 men.
constexpr int32_t men_per_colour_max = 16;
constexpr int32_t pawns_per_colour_max = 8;
// Ten white bishops cannot come from play; the set-up only warns about it.
constexpr int32_t white_bishop_warning = 10;

// Copies the whole record, including the key history, so the copy can be played on independently
// of the source.
void board_copy(board_t* dst, const board_t* src) {
    assert(dst != nullptr && src != nullptr);
    std::memcpy(dst, src, sizeof(board_t));
}

[[noreturn]] static void illegal_position() {
    my_fatal("board_init_list(): illegal position\n");
}

// Every checker of the side to move, unbounded (attack_set keeps at most two).
static int32_t count_checkers(const board_t* board) {
    // Uses the same pawn and piece tests as attack_set, but only counts and so needs no bound.
    const int32_t me = board->side_to_move, opponent = me ^ 1;
    const int32_t king = board->piece_list[me][0];
    const int32_t pawn = pawn_by_colour[opponent];
    const int32_t behind = king - pawn_step_by_colour[opponent];
    int32_t count = 0;
    if (board->content[behind + 1] == pawn) count++;
    if (board->content[behind - 1] == pawn) count++;
    for (const int32_t* from = board->piece_list[opponent] + 1; *from != 0; from++) {
        if (attack_reaches(board, *from, king)) count++;
    }
    return count;
}

// Works the sums out from nothing. board_init_list stores them and board_is_ok compares with them,
// so any step-by-step update during play has to arrive at the same totals.
static void pst_sums(const board_t* board, int32_t* opening, int32_t* endgame) {
    *opening = 0;
    *endgame = 0;
    for (int32_t sq64 = 0; sq64 < sq64_count; sq64++) {
        const int32_t piece = board->content[square_by_sq64[sq64]];
        if (piece == content_empty) continue;
        *opening += pst_value(kind12_by_piece[piece], sq64, phase_opening);
        *endgame += pst_value(kind12_by_piece[piece], sq64, phase_endgame);
    }
}

// The caller must have set the squares and the side to move; the lists, counts and sums are
// overwritten whatever they held. An illegal position does not return.
void board_init_list(board_t* board) {
    assert(board != nullptr);
    assert(board->side_to_move == colour_white || board->side_to_move == colour_black);

    // Cells off the board get -1 too, as board_is_ok expects of every cell without a man.
    for (int32_t square = 0; square < square_count; square++) board->slot[square] = -1;
    board->men_count = 0;
    for (int32_t kind = 0; kind < 12; kind++) board->kind_count[kind] = 0;

    for (int32_t colour = 0; colour < 2; colour++) {
        int32_t* pieces = board->piece_list[colour];
        int32_t n = 0;
        for (int32_t sq64 = 0; sq64 < sq64_count; sq64++) {
            const int32_t square = square_by_sq64[sq64];
            const int32_t piece = board->content[square];
            // Tested before the piece code is used as an index into the kind and grade tables.
            if (piece != content_empty && !piece_is_ok(piece)) illegal_position();
            if (piece_has_colour(piece, colour) && !piece_is_pawn(piece)) {
                // The bound is tested before the write, so at most 16 squares and the closing zero
                // go into a list of 32 cells.
                if (n == men_per_colour_max) illegal_position();
                // slot is the inverse of the list: it gives the index at which a square is listed.
                board->slot[square] = n;
                pieces[n++] = square;
                board->men_count++;
                board->kind_count[kind12_by_piece[piece]]++;
            }
        }
        // The black king's kind directly follows the white one's, so adding the colour selects the
        // right counter. Exactly one king per side also guarantees that the list is not empty.
        if (board->kind_count[kind_white_king + colour] != 1) illegal_position();
        if (board->kind_count[kind_white_bishop] >= white_bishop_warning) {
            my_stdout_write("illegal position!\n");
        }
        pieces[n] = 0;
        board->piece_list_len[colour] = n;

        // Insertion sort by falling grade, which brings the king to the front, where the check
        // tests look for it. Men of equal grade keep their board order because the comparison is
        // strict. Grades 1, 3, 2 become 3, 1, 2 after the first round and 3, 2, 1 after the
        // second.
        for (int32_t i = 1; i < n; i++) {
            const int32_t square = pieces[i];
            const int32_t grade = piece_grade[board->content[square]];
            int32_t j = i;
            for (; j > 0 && piece_grade[board->content[pieces[j - 1]]] < grade; j--) {
                pieces[j] = pieces[j - 1];
                // Each man that moves up one place takes its slot along; otherwise slot and list
                // would disagree.
                board->slot[pieces[j]] = j;
            }
            pieces[j] = square;
            board->slot[square] = j;
        }

        // Pawns have a list of their own but share the slot array, so whether the man on a square
        // is a pawn tells which list its slot refers to.
        int32_t* pawns = board->pawn_list[colour];
        for (int32_t column = 0; column < 16; column++) board->pawn_rank_bits[colour][column] = 0;
        int32_t m = 0;
        for (int32_t sq64 = 0; sq64 < sq64_count; sq64++) {
            const int32_t square = square_by_sq64[sq64];
            const int32_t piece = board->content[square];
            if (piece_has_colour(piece, colour) && piece_is_pawn(piece)) {
                // Refuses a ninth pawn before it is written, and any pawn on the first or last
                // rank.
                if (m == pawns_per_colour_max || square_end_rank[square]) illegal_position();
                board->slot[square] = m;
                pawns[m++] = square;
                board->men_count++;
                board->kind_count[kind12_by_piece[piece]]++;
                // Rows are counted from the pawn's own side, so a white pawn on e2 and a black one
                // on e7 set the same bit. Doubled pawns set two bits in one column.
                board->pawn_rank_bits[colour][square_column(square)] |=
                    rank_bit[square_relative_row(square, colour)];
            }
        }
        pawns[m] = 0;
        board->pawn_list_len[colour] = m;
        // Each list can be within its own bound and the sum still too large: nine pieces and eight
        // pawns make 17 men.
        if (n + m > men_per_colour_max) illegal_position();
    }

    board->material_change_square = 0;
    board->last_mover = 0;
    pst_sums(board, &board->pst_opening, &board->pst_endgame);

    // The entries stand for earlier positions of the game, unknown here.
    if (board->halfmove_clock < 0) board->halfmove_clock = 0;
    if (board->halfmove_clock > halfmove_clock_max) board->halfmove_clock = halfmove_clock_max;
    // A clock of 7 gives seven zero entries and a length of 7, which meets the rule in board_is_ok
    // that the history is at least as long as the clock.
    for (int32_t index = 0; index < board->halfmove_clock; index++) board->key_history[index] = 0;
    board->key_history_len = board->halfmove_clock;

    // The same three functions serve board_is_ok as the reference for the stored keys.
    board->position_key = hash_key(board);
    board->pawn_layout_key = hash_pawn_layout_key(board);
    board->composition_key = hash_composition_key(board);

    const int32_t me = board->side_to_move;
    // The side to move must not be able to take the enemy king. is_attacked goes through the whole
    // piece list, king included, so two kings side by side are refused here as well.
    if (is_attacked(board, board->piece_list[me ^ 1][0], me)) illegal_position();
    // Three checkers cannot arise in play and would not fit checkers_t.
    if (count_checkers(board) > 2) illegal_position();
}

// One colour's list: distinct board squares of its men, slots matching,
// terminated, and for the piece list the king first and grades not rising.
static bool list_is_ok(const board_t* board, const int32_t* list, int32_t length, int32_t capacity,
                       int32_t colour, bool pawns) {
    // The length must be below the capacity to leave a cell for the closing zero, and it is tested
    // first so that list[length] is read within the array.
    if (length < 0 || length >= capacity || list[length] != 0) return false;
    for (int32_t index = 0; index < length; index++) {
        const int32_t square = list[index];
        if (!square_is_ok(square)) return false;
        const int32_t piece = board->content[square];
        if (!piece_is_ok(piece) || !piece_has_colour(piece, colour) ||
            piece_is_pawn(piece) != pawns)
            return false;
        // This also rules out duplicates: a square listed twice would need two different values in
        // its one slot.
        if (board->slot[square] != index) return false;
        if (!pawns && index > 0) {
            if (piece_is_king(piece)) return false;
            if (piece_grade[piece] > piece_grade[board->content[list[index - 1]]]) return false;
        }
    }
    // A pawn list may be empty, but a piece list needs at least the king, in front.
    return pawns || (length >= 1 && board->content[list[0]] == (king_bit | colour_bit(colour)));
}

static bool castle_rights_are_ok(const board_t* board) {
    const int32_t* content = board->content;
    const int32_t rights = board->castle_rights;
    // The rights are four flags, hence 0 to 15. Each one requires its king and its rook to stand
    // on their home squares.
    if (rights < 0 || rights > 15) return false;
    if ((rights & (castle_white_king_side | castle_white_queen_side)) &&
        content[square_e1] != white_king)
        return false;
    if ((rights & castle_white_king_side) && content[square_h1] != white_rook) return false;
    if ((rights & castle_white_queen_side) && content[square_a1] != white_rook) return false;
    if ((rights & (castle_black_king_side | castle_black_queen_side)) &&
        content[square_e8] != black_king)
        return false;
    if ((rights & castle_black_king_side) && content[square_h8] != black_rook) return false;
    if ((rights & castle_black_queen_side) && content[square_a8] != black_rook) return false;
    return true;
}

static bool ep_target_is_ok(const board_t* board) {
    const int32_t target = board->ep_target;
    if (target == 0) return true;
    if (!square_is_ok(target)) return false;
    const int32_t me = board->side_to_move;
    // Seen from the side to move the target lies on the sixth rank: with White to move it is a
    // square such as e6, with Black to move one such as e3.
    if (square_relative_row(target, me) != row_last - 2) return false;
    // Flipping this bit moves one rank, in the direction needed for either side: e6 gives e5 and
    // e3 gives e4, the square of the pawn that has just advanced.
    const int32_t pawn = target ^ 16;
    const int32_t* content = board->content;
    // A target may be set only if a pawn of the side to move stands beside the advanced pawn.
    // After e2e4 with no black pawn on d4 or f4, ep_target has to be 0.
    return content[target] == content_empty && content[pawn] == pawn_by_colour[me ^ 1] &&
           (content[pawn - 1] == pawn_by_colour[me] || content[pawn + 1] == pawn_by_colour[me]);
}

// Counts everything afresh from the squares and then compares it with the stored fields, returning
// false at the first difference. The cost of a full recount, including the keys, comes with each
// call.
bool board_is_ok(const board_t* board) {
    if (board == nullptr) return false;
    if (board->side_to_move != colour_white && board->side_to_move != colour_black) return false;

    int32_t men = 0;
    int32_t kinds[12] = {};
    int32_t rank_bits[2][16] = {};
    int32_t pieces_of[2] = {}, pawns_of[2] = {};
    for (int32_t square = 0; square < square_count; square++) {
        const int32_t piece = board->content[square];
        // Cells off the board must keep their marker, because ray walks and the pawn tests read
        // them and depend on finding neither an empty square nor a man.
        if (!square_is_ok(square)) {
            if (piece != content_off_board || board->slot[square] != -1) return false;
            continue;
        }
        if (piece == content_empty) {
            // A square that a man has left must have had its slot reset to -1.
            if (board->slot[square] != -1) return false;
            continue;
        }
        // Must come before the lookups below, which use the piece code as an index.
        if (!piece_is_ok(piece)) return false;
        const int32_t colour = piece_colour(piece);
        men++;
        kinds[kind12_by_piece[piece]]++;
        if (piece_is_pawn(piece)) {
            if (square_end_rank[square]) return false;
            pawns_of[colour]++;
            rank_bits[colour][square_column(square)] |=
                rank_bit[square_relative_row(square, colour)];
        } else {
            pieces_of[colour]++;
        }
    }

    for (int32_t colour = 0; colour < 2; colour++) {
        // Equal lengths, together with the distinct squares proved by list_is_ok, show that no man
        // on the board is missing from its list.
        if (board->piece_list_len[colour] != pieces_of[colour]) return false;
        if (board->pawn_list_len[colour] != pawns_of[colour]) return false;
        if (pawns_of[colour] > pawns_per_colour_max) return false;
        if (pieces_of[colour] + pawns_of[colour] > men_per_colour_max) return false;
        // 32 and 16 are the capacities of the piece list and the pawn list, closing zero included.
        if (!list_is_ok(board, board->piece_list[colour], board->piece_list_len[colour], 32, colour,
                        false)) {
            return false;
        }
        if (!list_is_ok(board, board->pawn_list[colour], board->pawn_list_len[colour], 16, colour,
                        true))
            return false;
        for (int32_t column = 0; column < 16; column++) {
            if (board->pawn_rank_bits[colour][column] != rank_bits[colour][column]) return false;
        }
    }
    if (kinds[kind_white_king] != 1 || kinds[kind_black_king] != 1) return false;
    if (board->men_count != men) return false;
    for (int32_t kind = 0; kind < 12; kind++) {
        if (board->kind_count[kind] != kinds[kind]) return false;
    }

    if (!castle_rights_are_ok(board) || !ep_target_is_ok(board)) return false;
    // The clock may not reach back further than the history has entries.
    if (board->halfmove_clock < 0 || board->key_history_len < board->halfmove_clock) return false;
    if (board->key_history_len > key_history_capacity) return false;

    int32_t opening = 0, endgame = 0;
    pst_sums(board, &opening, &endgame);
    if (board->pst_opening != opening || board->pst_endgame != endgame) return false;

    // The keys are recomputed in full, so an incremental update that went wrong during play shows
    // up here.
    if (board->position_key != hash_key(board)) return false;
    if (board->pawn_layout_key != hash_pawn_layout_key(board)) return false;
    if (board->composition_key != hash_composition_key(board)) return false;
    return true;
}

void board_trim_history(board_t* board) {
    assert(board != nullptr);
    // Nothing is moved until the length passes the threshold, so the cost of the move does not
    // fall on every call.
    if (board->key_history_len <= key_history_trim_at) return;
    const int32_t drop = board->key_history_len - key_history_keep;
    // Keeps the newest key_history_keep entries and drops the oldest. With 50 entries too many,
    // entry 50 moves to index 0. The two ranges can overlap, which memmove allows and memcpy does
    // not.
    std::memmove(board->key_history, board->key_history + drop,
                 sizeof(board->key_history[0]) * key_history_keep);
    // The clock has to be cut together with the length, or it would exceed the history and break
    // the rule checked in board_is_ok.
    board->key_history_len = key_history_keep;
    // Only the repetition test reads the history, and only while the clock is
    // below 100; any clock above 100 means the same.
    if (board->halfmove_clock > key_history_keep) board->halfmove_clock = key_history_keep;
}

bool board_is_mate(const board_t* board) {
    checkers_t checkers;
    attack_set(&checkers, board);
    // Without a check it is no mate, so stalemate gives false too.
    if (checkers.count == 0) return false;
    // The list only gives the generator a place to write; the answer comes from its return value.
    move_list_t list;
    // The evasion test plays an en-passant capture and takes it back; the
    // board is the same when it returns.
    return !gen_evasions(&list, const_cast<board_t*>(board), &checkers, true, true);
}
