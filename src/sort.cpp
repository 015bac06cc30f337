// Move ordering: the staged move picker and the root ordering. Moves are
// generated stage by stage, so a cutoff by an early move saves the rest.

#include "sort.h"

#include <cassert>
#include <cstring>

#include "move.h"
#include "move_check.h"
#include "move_evasion.h"
#include "move_gen.h"
#include "move_legal.h"
#include "piece.h"
#include "search.h"
#include "see.h"
#include "square.h"
#include "trans.h"
#include "value.h"

namespace {

constexpr int mvv_lva_en_passant = 5;
// The weight lets a better victim outrank any attacker up to five grades dearer: victim grade 3
// taken by grade 5 scores 18 - 5 + 5 = 18, victim grade 2 taken by grade 0 scores 12 - 0 + 5 = 17.
constexpr int victim_weight = 6;
constexpr int mvv_lva_base = 5;

inline bool is_promotion_or_en_passant(int move) {
    return (move & move_kind_promotion) != 0;
}

// The move appears in what gen_moves generates for the position.
bool generated(int move, const board_t* board) {
    // Generates the whole move list for one answer, so callers keep it for castling, promotions
    // and en passant, whose conditions are hard to test from the move code alone.
    move_list_t list;
    gen_moves(&list, board);
    for (int i = 0; i < list.count; i++)
        if (list.moves[i] == move) return true;
    return false;
}

// Captures and promotions, then the en-passant captures, higher file first.
void gen_capture_batch(move_list_t* list, const board_t* board) {
    list->count = 0;
    add_captures(list, board);
    add_en_passant_captures(list, board);
    if (list->count >= 2)
        for (int i = 0; i < list->count; i++)
            list->scores[i] = int16_t(mvv_lva(list->moves[i], board));
    list_sort(list);
}

void gen_quiet_batch(move_list_t* list, const board_t* board, int thread) {
    list->count = 0;
    add_quiet_moves(list, board);
    add_castle_moves(list, board);
    // A single move needs no score, since there is nothing to order it against.
    if (list->count >= 2)
        for (int i = 0; i < list->count; i++)
            list->scores[i] =
                int16_t(history_order[thread][history_index(board, list->moves[i])] + order_quiet);
    list_sort(list);
}

// Whether the picker returns the move it has just taken from its batch.
bool vet(move_picker_t* picker, int move, int thread) {
    // Legality is tested here, one move at a time as it is asked for, so moves left over after a
    // cutoff cost no test.
    board_t* board = picker->board;
    switch (picker->vet_kind) {
        case vet_as_is:
            return true;
        case vet_legal:
            return pseudo_is_legal(move, board);
        case vet_hash_move:
            // A stored move may not fit this position at all, so it must be shown to be playable
            // before its legality is tested.
            return move_is_possible(move, board) && pseudo_is_legal(move, board);
        case vet_good_capture:
            if (move == picker->hash_move) return false;
            if (!capture_is_good(move, board)) {
                // Put off until after the quiet moves, and not yet tested for legality; that
                // happens when the bad-capture stage returns it. The hash move was dropped above,
                // so it does not enter this list and needs no second test there.
                list_add(&picker->bad_captures, move);
                return false;
            }
            return pseudo_is_legal(move, board);
        case vet_bad_capture:
            return pseudo_is_legal(move, board);
        case vet_killer:
            if (move == picker->hash_move) return false;
            if (move_is_castle(move)) {
                // The rights or the path for castling may have changed since the killer was
                // stored, so the move must be generated again here.
                if (!generated(move, board)) return false;
            } else if (is_promotion_or_en_passant(move)) {
                return false;
            } else if (board->content[move_to(move)] != content_empty ||
                       !move_is_possible(move, board)) {
                // With an occupied destination the killer is a capture in this position, and the
                // capture stage has already dealt with it. The same holds for the promotions and
                // en-passant captures refused above.
                return false;
            }
            return pseudo_is_legal(move, board);
        case vet_quiet: {
            // These moves had their turn in earlier stages; returning them again would search them
            // twice.
            if (move == picker->hash_move || move == picker->killer_first ||
                move == picker->killer_second)
                return false;
            if (!pseudo_is_legal(move, board)) return false;
            const int index = history_index(board, move);
            // The share of tries that cut, on a scale of history_limit: 3 hits in 4 tries give 3 *
            // 16384 / 4 = 12288. The division requires a try count that is never zero.
            picker->quiet_rate =
                history_cut_hits[thread][index] * history_limit / history_cut_tries[thread][index];
            return true;
        }
        case vet_qs_capture:
            if (move_is_promotion(move) && move_promo_index(move) != promo_queen) return false;
            // Unlike in the main search, a losing capture is dropped for good and not kept for a
            // later stage.
            return capture_is_good(move, board) && pseudo_is_legal(move, board);
        case vet_qs_check:
            return see_move(move, board) >= 0 && pseudo_is_legal(move, board);
        default:
            assert(false);
            return false;
    }
}

// Fills the batch for the stage at stage_pos; false when the stage ends the picker.
bool next_stage(move_picker_t* picker, int thread) {
    // Starting at pick_start_main, the table gives 2, 3, 5, 6, 4, 10: hash move, captures,
    // killers, quiet moves, bad captures, end. A stage without moves leaves an empty batch, and
    // pick goes straight on to the next.
    const int stage = pick_stage_table[picker->stage_pos];
    move_list_t* batch = &picker->batch;
    picker->next = 0;
    switch (stage) {
        case pick_hash_move:
            batch->count = 0;
            if (picker->hash_move != 0) list_add(batch, picker->hash_move);
            picker->vet_kind = vet_hash_move;
            break;
        case pick_captures:
            gen_capture_batch(batch, picker->board);
            picker->bad_captures.count = 0;
            picker->vet_kind = vet_good_capture;
            break;
        case pick_killers:
            batch->count = 0;
            if (picker->killer_first != 0) list_add(batch, picker->killer_first);
            if (picker->killer_second != 0) list_add(batch, picker->killer_second);
            picker->vet_kind = vet_killer;
            break;
        case pick_quiets:
            gen_quiet_batch(batch, picker->board, thread);
            picker->vet_kind = vet_quiet;
            break;
        case pick_bad_captures:
            batch->count = picker->bad_captures.count;
            // Scores are not copied because the batch is not sorted again; the moves keep the
            // order in which the capture stage put them off.
            std::memcpy(batch->moves, picker->bad_captures.moves,
                        sizeof(batch->moves[0]) * batch->count);
            picker->vet_kind = vet_bad_capture;
            break;
        case pick_qs_evasions:
            gen_evasions(batch, picker->board, picker->checkers, false, false);
            note_moves_simple(batch, picker->board);
            list_sort(batch);
            picker->vet_kind = vet_legal;
            break;
        case pick_qs_captures:
            gen_capture_batch(batch, picker->board);
            picker->vet_kind = vet_qs_capture;
            break;
        case pick_qs_checks:
            // These moves are not sorted and come in the order of the generator.
            gen_quiet_checks(batch, picker->board);
            picker->vet_kind = vet_qs_check;
            break;
        default:
            // pick_done: stay on it, so asking again keeps answering no move.
            batch->count = 0;
            return false;
    }
    picker->stage_pos++;
    return true;
}

int pick(move_picker_t* picker, int thread) {
    for (;;) {
        while (picker->next < picker->batch.count) {
            const int move = picker->batch.moves[picker->next++];
            // Reset before each vetting, as only the quiet stage sets a rate of its own; otherwise
            // a bad capture would carry the rate of the last quiet move.
            picker->quiet_rate = history_limit;
            if (vet(picker, move, thread)) return move;
        }
        // Move code 0 means that no move is left, which is also why an empty hash or killer slot
        // holds 0.
        if (!next_stage(picker, thread)) return 0;
    }
}

}  // namespace

bool move_is_capture(int move, const board_t* board) {
    return board->content[move_to(move)] != content_empty || is_promotion_or_en_passant(move);
}

int mvv_lva(int move, const board_t* board) {
    // Must come first: the destination of an en-passant capture is empty, so the victim lookup
    // below would miss the pawn.
    if (move_is_en_passant(move)) return mvv_lva_en_passant;
    const int victim = board->content[move_to(move)];
    if (victim != content_empty)
        return victim_weight * piece_grade[victim] - piece_grade[board->content[move_from(move)]] +
               mvv_lva_base;
    assert(move_is_promotion(move));
    // A promotion without a capture is rated by the new piece; one that captures was scored above
    // like any other capture.
    return piece_grade[move_promote(move_code_t(move))] - mvv_lva_base;
}

// Settles the plain cases from the piece values and leaves the costlier exchange evaluation for
// those that stay open. A promotion to anything but a queen counts as bad even when it captures.
bool capture_is_good(int move, const board_t* board) {
    if (move_is_en_passant(move)) return true;
    const int victim = board->content[move_to(move)];
    if (move_is_promotion(move)) {
        if (move_promo_index(move) != promo_queen) return false;
        if (victim != content_empty) return true;
    } else if (piece_value[victim] >= piece_value[board->content[move_from(move)]]) {
        return true;
    }
    // A cheaper victim, or a queen promotion onto an empty square.
    return see_move(move, board) >= 0;
}

int capture_value(int move, const board_t* board) {
    // The offsets form bands: good captures lie above the killer scores 4 and 2, bad ones start
    // 4000 below order_quiet.
    return mvv_lva(move, board) +
           (capture_is_good(move, board) ? order_good_capture : order_bad_capture);
}

bool move_is_possible(int move, board_t* board) {
    if (move_kind(move) != move_kind_normal) return generated(move, board);
    // A normal move carries no promotion bits; a code with them would be a second
    // code for a generated move, and the picker could return that move twice.
    if (move_promo_index(move) != 0) return false;
    const int side = board->side_to_move;
    const int from = move_from(move);
    const int to = move_to(move);
    const int piece = board->content[from];
    // Own man on the origin and none on the destination; the pawn rules below rely on it, since an
    // occupied destination then holds an enemy.
    if (!piece_has_colour(piece, side)) return false;
    if (piece_has_colour(board->content[to], side)) return false;
    if (piece_is_pawn(piece)) {
        // A pawn reaching its last rank must carry a promotion code, which a normal move does not
        // have.
        if (square_end_rank[to]) return false;
        const int step = pawn_step_by_colour[side];
        if (board->content[to] == content_empty) {
            if (to == from + step) return true;
            // For a white pawn on e2 (88) this allows e4 (120), provided that e3 (104) is empty
            // too. A diagonal step to an empty square fails here, as en passant has its own move
            // kind.
            return to == from + 2 * step && square_relative_row(from, side) == row_second &&
                   board->content[from + step] == content_empty;
        }
        return to == from + step + 1 || to == from + step - 1;
    }
    // Tells only whether the man reaches the square; whether the own king is left in check is for
    // pseudo_is_legal to decide.
    return attack_reaches(board, from, to);
}

void note_moves(move_list_t* list, const board_t* board, int ply, int hash_move, int thread) {
    if (list->count < 2) return;
    assert(ply >= 0 && ply < max_plies);
    const uint16_t* killers = killer_moves[thread][ply];
    for (int i = 0; i < list->count; i++) {
        const int move = list->moves[i];
        int score;
        // Tested before the capture bands, so a hash move that is a losing capture still comes
        // first.
        if (move == hash_move)
            score = order_hash_move;
        else if (move_is_capture(move, board))
            score = capture_value(move, board);
        else if (move == killers[0])
            score = order_killer_first;
        else if (move == killers[1])
            score = order_killer_second;
        else
            score = history_order[thread][history_index(board, move)] + order_quiet;
        list->scores[i] = int16_t(score);
    }
}

void note_moves_simple(move_list_t* list, const board_t* board) {
    if (list->count < 2) return;
    for (int i = 0; i < list->count; i++) {
        const int move = list->moves[i];
        list->scores[i] =
            int16_t(move_is_capture(move, board) ? mvv_lva(move, board) : order_quiet);
    }
}

void sort_init(move_picker_t* picker, board_t* board, const checkers_t* checkers, int ply,
               int hash_move, int thread) {
    assert(ply >= 0 && ply < max_plies);
    picker->board = board;
    // Only the pointer is kept, so the caller's checkers must outlive the picker, as must the
    // board.
    picker->checkers = checkers;
    picker->hash_move = hash_move;
    picker->killer_first = killer_moves[thread][ply][0];
    picker->killer_second = killer_moves[thread][ply][1];
    picker->next = 0;
    picker->quiet_rate = history_limit;
    picker->bad_captures.count = 0;
    if (checkers->count == 0) {
        // The empty batch makes the first request load the hash-move stage.
        picker->batch.count = 0;
        picker->stage_pos = pick_start_main;
        picker->vet_kind = vet_as_is;
    } else {
        // In check all moves are generated and scored at once, so the hash move and killers take
        // their place by score and not by stage. The position after pick_start_evasions holds
        // pick_done, which ends the picker after this batch.
        gen_evasions(&picker->batch, board, checkers, true, false);
        note_moves(&picker->batch, board, ply, hash_move, thread);
        list_sort(&picker->batch);
        picker->stage_pos = pick_start_evasions + 1;
        picker->vet_kind = vet_as_is;
    }
}

int sort_next(move_picker_t* picker, int thread) {
    return pick(picker, thread);
}

void qs_pick_init(move_picker_t* picker, board_t* board, const checkers_t* checkers,
                  bool with_checks) {
    picker->board = board;
    picker->checkers = checkers;
    picker->hash_move = 0;
    picker->killer_first = 0;
    picker->killer_second = 0;
    picker->quiet_rate = history_limit;
    picker->vet_kind = vet_as_is;
    picker->batch.count = 0;
    picker->bad_captures.count = 0;
    picker->next = 0;
    // Being in check overrides with_checks: the evasions are then the only stage. Otherwise the
    // sequence is 8, 9, 10 with checks and 8, 10 without.
    if (checkers->count != 0)
        picker->stage_pos = pick_start_qs_evasions;
    else
        picker->stage_pos = with_checks ? pick_start_qs_checks : pick_start_qs_captures;
}

// The quiescence stages read no killer or history row, so any thread number serves.
int qs_pick_next(move_picker_t* picker) {
    return pick(picker, 0);
}

void search_full_init(move_list_t* list, board_t* board, int thread) {
    // Canonical order first (origin, destination, promotion piece), so that equal
    // order scores below keep it.
    for (int i = 0; i < list->count; i++) {
        const int move = list->moves[i];
        // The low 12 bits are origin and destination, and two more bits hold the promotion: b1 to
        // c3 is 1 * 64 + 18 = 82, so the score is -328. The lowest possible value, -16383, fits 16
        // bits.
        list->scores[i] = int16_t(-(((move & 0xFFF) * 4) | move_promo_index(move)));
    }
    list_sort(list);

    int hash_move = 0;
    int depth, bound, score;
    // Only the move is used from the table entry; after a miss it is set to 0, which matches no
    // root move.
    if (!trans_probe(&trans_table, board->position_key, &hash_move, &depth, &bound, &score))
        hash_move = 0;

    note_moves(list, board, 0, hash_move, thread);
    // Keeping the canonical order among equal scores depends on list_sort being stable.
    list_sort(list);
}
