// The node searches: root pass, full-width node, null move and its
// verification, extensions, pruning and reductions, quiescence.

#include "search_full.h"

#include <cassert>
#include <cstring>

#include "attack.h"
#include "eval.h"
#include "hash.h"
#include "move.h"
#include "move_do.h"
#include "move_evasion.h"
#include "pawn.h"
#include "piece.h"
#include "probe.h"
#include "protocol.h"
#include "recog.h"
#include "search.h"
#include "see.h"
#include "sort.h"
#include "square.h"
#include "trans.h"
#include "value.h"

namespace {

constexpr int window_edge = score_mate;  // the widest window is -30000..+30000

// The checks a quiescence node may still try below the full-width search: at
// qdepth' 0 always, at -1 only below a PV node.
constexpr int qs_check_floor_pv = -1;
constexpr int qs_check_floor_other = 0;

// Both arrays are zero-terminated lines. The loop copies the terminator too, so an empty child
// line gives {move, 0}, and pv must have room for one entry more than the child's line holds.
inline void copy_line(uint16_t* pv, int move, const uint16_t* child) {
    pv[0] = uint16_t(move);
    int i = 0;
    do {
        pv[i + 1] = child[i];
    } while (child[i++] != 0);
}

inline void raise_seldepth(int ply, int thread) {
    thread_state_t* state = &thread_state[thread];
    if (ply > state->seldepth) state->seldepth = ply;
}

// What the null move changes, to be written back.
struct null_undo_t {
    int32_t side_to_move;
    int32_t ep_target;
    int32_t halfmove_clock;
    int32_t material_change_square;
    int32_t last_mover;
    uint64_t position_key;
};

// Passes the turn without moving a man. The caller must not be in check and must pair this with
// null_move_undo, using the same undo record, before it reads the board again.
void null_move_do(board_t* board, null_undo_t* undo) {
    assert(board->key_history_len < key_history_capacity);
    undo->side_to_move = board->side_to_move;
    undo->ep_target = board->ep_target;
    undo->halfmove_clock = board->halfmove_clock;
    undo->material_change_square = board->material_change_square;
    undo->last_mover = board->last_mover;
    undo->position_key = board->position_key;

    // The key is pushed as for a real move, so the key i plies back stays at end[-i] in
    // search_is_draw_by_rule.
    board->key_history[board->key_history_len++] = board->position_key;
    board->side_to_move ^= 1;
    board->position_key ^= hash_turn_key();
    // The en passant key is part of position_key only while a target is set, so it is taken out
    // exactly then. Otherwise the key would not match the same position reached without a target.
    if (board->ep_target != 0) {
        board->position_key ^= hash_ep_key(board->ep_target);
        board->ep_target = 0;
    }
    // The repetition test looks back at most halfmove_clock entries, so a clock restarted at zero
    // keeps it from matching positions from before the null move.
    board->halfmove_clock = 0;
    // endgame_knowledge reads these two fields to decide whether the last move changed the
    // material or the pawns. A null move did neither.
    board->material_change_square = 0;
    board->last_mover = 0;
}

void null_move_undo(board_t* board, const null_undo_t* undo) {
    // Only the length shrinks; the stale key stays in the array and is overwritten by the next
    // push. Everything else comes from the saved copy, so no key arithmetic has to be reversed.
    board->key_history_len--;
    board->side_to_move = undo->side_to_move;
    board->ep_target = undo->ep_target;
    board->halfmove_clock = undo->halfmove_clock;
    board->material_change_square = undo->material_change_square;
    board->last_mover = undo->last_mover;
    board->position_key = undo->position_key;
}

// Kept out of the node's frame: the list is needed only near a mate bound.
[[gnu::noinline]] bool has_evasion(board_t* board, const checkers_t* checkers) {
    move_list_t evasions;
    return gen_evasions(&evasions, board, checkers, true, true);
}

// The bitbase gate and the recogniser. True with *score when the node is decided.
bool endgame_knowledge(const board_t* board, int ply, int thread, int* score) {
    const int men = board->men_count;
    if (men > egbb_max_men) return false;
    if (egbb_available) {
        // The level limits how often the bitbases are asked. At iteration depth 12 it is 8.
        const int level = 2 * thread_state[thread].iteration_depth / 3;
        // Away from the level ply a probe is worthwhile just after a capture or pawn move, as
        // otherwise an earlier node had the same men and pawns.
        const bool changed = board->material_change_square != 0 || piece_is_pawn(board->last_mover);
        bool probe;
        // With the largest covered number of men and level 8, ply 8 always probes, plies 1 to 7
        // only after a change, and deeper plies leave at once, without asking the recogniser
        // either. With fewer men, every ply from 8 on probes and earlier ones only after a change.
        if (men == egbb_max_men) {
            if (ply > level) return false;
            probe = ply == level || changed;
        } else {
            probe = ply >= level || changed;
        }
        if (probe) {
            const int answer = egbb_probe(board);
            // A probe without a result is not an error: control falls through to the recogniser
            // below.
            if (answer != egbb_no_result) {
                *score = score_from_table(answer, ply);
                return true;
            }
        }
    }
    if (men <= 4 && recog_draw(board, thread)) {
        *score = 0;
        return true;
    }
    return false;
}

// A bare king in a corner whose every neighbour square is attacked, not in check: stalemate.
bool bare_king_stalemate(const board_t* board) {
    const int me = board->side_to_move;
    // The king is counted in piece_list_len and pawns have their own list, so 1 and 0 mean a bare
    // king.
    if (board->piece_list_len[me] != 1 || board->pawn_list_len[me] != 0) return false;
    const int king = board_king(board, me);
    if (king != square_a1 && king != square_h1 && king != square_a8 && king != square_h8)
        return false;
    for (const int32_t* step = king_steps; *step != 0; step++) {
        const int square = king + *step;
        if (board->content[square] == content_off_board) continue;
        // A neighbour holding an undefended enemy man is not attacked by the enemy, so the king
        // could capture there and the answer is false. The caller has already ruled out check;
        // this function does not test it.
        if (!is_attacked(board, square, me ^ 1)) return false;
    }
    return true;
}

// Captures that delta pruning never drops on a null window.
bool qs_delta_exempt(int move, board_t* board) {
    const int me = board->side_to_move;
    const int from = move_from(move), to = move_to(move);
    // Rows are counted from the mover's side, so this covers pawn moves to the seventh as well as
    // promotions on the eighth. The gain used by delta pruning counts only the victim and would
    // undervalue both.
    if (piece_is_pawn(board->content[from]) && square_relative_row(to, me) >= row_seventh)
        return true;
    const int victim = board->content[to];
    if (victim == white_queen || victim == black_queen) return true;
    // An enemy pawn on the mover's second row is one step from promoting, so taking it is worth
    // far more than a pawn's value.
    if (piece_is_pawn(victim) && square_relative_row(to, me) == row_second) return true;
    return false;
}

// The root's pass search of one child.
inline int root_child(board_t* board, int alpha, int beta, int depth, uint16_t* pv, int kind,
                      bool flag, int thread) {
    return -full_search(board, -beta, -alpha, depth, 1, pv, kind, flag, thread);
}

// full_root calls this before each re-search, once a child's value has fallen outside the window
// it was searched with. The flags are set before search_update_root is called.
void root_research_step(int thread) {
    root_state_t* root = &root_state[thread];
    root->researched = true;
    root->clear_best = false;
    root->stop_due = false;
    search_update_root(thread);
}

}  // namespace

// ===========================================================================
// Draw rules
// ===========================================================================

bool search_is_draw_by_rule(const board_t* board) {
    const int clock = board->halfmove_clock;
    if (clock > 100) return true;
    // Mate delivered by the move that brings the clock to 100 stands, so the mate test comes
    // before the draw is claimed.
    if (clock == 100) return !board_is_mate(board);
    if (clock < 4) return false;
    // The clock never runs past the history, but a board filled by hand could:
    // never read before its first entry.
    const int limit = clock < board->key_history_len ? clock : board->key_history_len;
    const uint64_t key = board->position_key;
    const uint64_t* end = board->key_history + board->key_history_len;
    // end[-i] is the key i plies ago. Steps of two keep the same side to move, and four plies is
    // the shortest way back to a position. With a clock of 7, plies 4 and 6 are compared. One
    // earlier occurrence is enough to score a draw.
    for (int i = 4; i <= limit; i += 2)
        if (end[-i] == key) return true;
    return false;
}

// ===========================================================================
// Killer and history updates
// ===========================================================================

// Killers and histories learn from the node's best move b (quiet only), and on
// a cutoff the quiet moves searched before b count a failed try each.
void full_cutoff_updates(const board_t* board, int b, int best, int beta, int depth, int ply,
                         const uint16_t* played, int played_count, int thread) {
    if (b == 0 || !move_is_quiet(b, board)) return;
    assert(ply >= 0 && ply < max_plies);

    uint16_t* killers = killer_moves[thread][ply];
    // The test keeps the two slots different: storing the same move again would push out the
    // second killer for a duplicate.
    if (killers[0] != b) {
        killers[1] = killers[0];
        killers[0] = uint16_t(b);
    }

    uint16_t* order = history_order[thread];
    const int index = history_index(board, b);
    // The bonus grows with the square of the depth: a best move at depth 6 adds 36, one at depth 2
    // adds 4.
    order[index] = uint16_t(order[index] + depth * depth);
    // When one entry reaches the limit the whole table is halved, which keeps the moves' relative
    // order. Rounding up keeps a nonzero entry from falling to zero: 1 stays 1.
    if (order[index] >= history_limit)
        for (int i = 0; i < history_size; i++) order[i] = uint16_t((order[i] + 1) / 2);

    // Below this line the counters measure how often a move cuts off. A node that only raised
    // alpha, without reaching beta, leaves them alone.
    if (best < beta) return;
    uint16_t* hits = history_cut_hits[thread];
    uint16_t* tries = history_cut_tries[thread];
    // The last move played is the one that caused the cutoff, b itself, so the loop stops before
    // it. After a verified null move played holds just that move and the loop does nothing.
    for (int i = 0; i < played_count - 1; i++) {
        const int p = played[i];
        if (!move_is_quiet(p, board)) continue;
        const int j = history_index(board, p);
        tries[j]++;
        // Both counters are halved together so that their ratio survives: 30 hits in 100 tries
        // would become 15 in 50.
        if (tries[j] >= history_limit) {
            hits[j] = uint16_t((hits[j] + 1) / 2);
            tries[j] = uint16_t((tries[j] + 1) / 2);
        }
    }
    // The cutoff move gets a hit and a try together, so hits never outgrow tries.
    hits[index]++;
    tries[index]++;
    if (tries[index] >= history_limit) {
        hits[index] = uint16_t((hits[index] + 1) / 2);
        tries[index] = uint16_t((tries[index] + 1) / 2);
    }
}

// ===========================================================================
// Extensions and the passed-pawn move test
// ===========================================================================

bool move_is_passed_pawn(int move, const board_t* board) {
    const int from = move_from(move);
    if (!piece_is_pawn(board->content[from])) return false;
    const int me = board->side_to_move, opp = me ^ 1;
    const int to = move_to(move);
    const int file = square_column(to);
    // The mask is in the mover's view of the ranks. The opponent's rank bits run the other way, so
    // they go through byte_mirror before being compared with it.
    const int above = ranks_above[square_relative_row(to, me)];
    if ((above &
         (board->pawn_rank_bits[me][file] | byte_mirror[board->pawn_rank_bits[opp][file]])) != 0)
        return false;
    if ((above & (byte_mirror[board->pawn_rank_bits[opp][file - 1]] |
                  byte_mirror[board->pawn_rank_bits[opp][file + 1]])) != 0)
        return false;
    return true;
}

// Must be called before the move is made. Normal moves are answered from the attack tables without
// touching the board; other kinds are made and undone, so the board is unchanged on return.
bool move_gives_check(int move, board_t* board) {
    const int me = board->side_to_move;
    const int king = board_king(board, me ^ 1);
    // Special moves can change more than the two squares from and to, which the table tests below
    // do not model. Playing the move and asking whether the king is attacked covers them.
    if ((move & move_kind_mask) != move_kind_normal) {
        undo_record_t undo;
        move_do(board, move_code_t(move), &undo);
        const bool check = is_attacked(board, king, me);
        move_undo(board, move_code_t(move), &undo);
        return check;
    }

    const int from = move_from(move), to = move_to(move);
    const int piece = board->content[from];

    // Direct: the man on its destination reaches the king.
    const int direct = king - to + delta_offset;
    // The mask only says that this kind of man could reach the king from that distance. The walk
    // that follows must then find no man in between.
    if ((piece & attack_piece_mask[direct]) != 0) {
        const int step = attack_any_step[direct];
        int square = to + step;
        while (square != king && board->content[square] == content_empty) square += step;
        if (square == king) return true;
    }

    // Discovered: the man leaves a line between the king and a slider of the mover.
    const int line = attack_line_step[king - from + delta_offset];
    if (line == 0) return false;
    // A man that stays on the same line, on the same side of the king, still blocks it. A pawn
    // going from e4 to e5 uncovers nothing for a rook on e1 against a king on e8.
    if (attack_line_step[king - to + delta_offset] == line) return false;
    int square = from + line;
    while (board->content[square] == content_empty) square += line;
    // First the stretch from the vacated square to the king must be empty; then the walk goes the
    // other way to the first man behind. Both walks end at the board's edge because border squares
    // are not content_empty.
    if (square != king) return false;
    square = from - line;
    while (board->content[square] == content_empty) square -= line;
    const int slider = board->content[square];
    // The man found must belong to the mover and must be able to slide along this line's
    // direction: a bishop behind on a file gives no check.
    return piece_has_colour(slider, me) &&
           (slider & attack_step_mask[line + attack_step_offset]) != 0;
}

// Returns either depth, which extends the move by one ply, or depth - 1. At depth 5 an extended
// child is searched at 5, not 4. Callers test new_depth < depth to keep extended moves from being
// pruned or reduced. Read it before move_do: victim and exchange value come from the board before
// the move.
int full_new_depth(int depth, int move, board_t* board, bool single_reply, bool pv_node,
                   bool capture_extended, bool* child_capture_extended) {
    *child_capture_extended = false;
    const int to = move_to(move);
    const int victim = board->content[to];

    if (pv_node && victim != content_empty && !piece_is_pawn(victim)) {
        // The counts are taken before the capture and include the kings but no pawns. A total of 3
        // means the last piece is being taken; 3 against 2 means one side has two pieces and the
        // other one. Such trades can settle the game, so they are followed a ply deeper.
        const int white = board->piece_list_len[colour_white],
                  black = board->piece_list_len[colour_black];
        if (white + black == 3 || (white == 3 && black == 2) || (white == 2 && black == 3))
            return depth;
    }

    if (single_reply) return depth;

    // On a principal-variation node every check extends; elsewhere only one whose exchange value
    // reaches the limit, so checks that throw away material do not swell the tree.
    if (move_gives_check(move, board)) {
        if (pv_node) return depth;
        return see_move(move, board) >= extension_see_limit ? depth : depth - 1;
    }

    if (!pv_node) return depth - 1;

    if (move_is_passed_pawn(move, board)) return depth;
    // The flag handed to the child stops a recapture from being extended for the same reason, so
    // capture extensions cannot follow each other on successive plies.
    if (victim != content_empty && !capture_extended &&
        see_move(move, board) >= extension_see_limit) {
        *child_capture_extended = true;
        return depth;
    }
    return depth - 1;
}

// ===========================================================================
// Quiescence search
// ===========================================================================

int full_quiescence(board_t* board, int alpha, int beta, int qdepth, int ply, uint16_t* pv,
                    int qs_check_floor, int thread) {
    assert(alpha < beta);
    search_count_node(thread);
    pv[0] = 0;
    raise_seldepth(ply, thread);

    if (search_is_draw_by_rule(board)) return 0;
    if (board->men_count <= 4 && recog_draw(board, thread)) return 0;

    // Mate bounds, here with score_mate at 30000. At ply 3 a side already mated scores -29997, and
    // one not yet mated cannot do worse than -29995. The mate test runs only when alpha is low
    // enough for this to matter.
    if (ply - (score_mate - 2) > alpha) {
        if (board_is_mate(board)) {
            if (ply - score_mate > alpha) alpha = ply - score_mate;
        } else {
            alpha = ply - (score_mate - 2);
        }
        if (alpha >= beta) return alpha;
    }
    if (score_mate - 1 - ply < beta) {
        beta = score_mate - 1 - ply;
        if (beta <= alpha) return beta;
    }

    checkers_t checkers;
    attack_set(&checkers, board);
    const bool in_check = checkers.count > 0;
    // A node in check does not use up a level: entered at qdepth 0 it works at level 1 and its
    // children get 0 again, while a quiet node at 0 passes on -1.
    const int level = in_check ? qdepth + 1 : qdepth;

    // Ends the recursion even in check, where the evaluation is then taken as it is.
    if (ply >= ply_limit) return eval(board, alpha, beta, thread);

    // Kept before standing pat raises alpha. Otherwise a wide window narrowed to one point by the
    // evaluation would pass for a null window and switch on delta pruning.
    const int entry_alpha = alpha;
    int best = score_unset;
    int futility_base = 0;
    if (!in_check) {
        if (bare_king_stalemate(board)) return 0;
        const int stand_pat = eval(board, alpha, beta, thread);
        if (stand_pat > alpha) {
            alpha = stand_pat;
            if (stand_pat >= beta) return stand_pat;
        }
        best = stand_pat;
        futility_base = stand_pat + qs_delta_margin;
    }

    const bool null_window = beta == entry_alpha + 1;
    move_picker_t picker;
    qs_pick_init(&picker, board, &checkers, level >= qs_check_floor);
    uint16_t child[pv_capacity];
    int move;
    while ((move = qs_pick_next(&picker)) != 0) {
        // Skips a move that cannot reach alpha even with its victim's full value and the margin
        // added. With a futility base of -250 and a victim worth 100, the hoped-for value is -150,
        // useless against an alpha of 0. Moves that give check are still searched.
        if (null_window && !in_check && !qs_delta_exempt(move, board)) {
            const int gain =
                move_is_en_passant(move) ? value_pawn : piece_value[board->content[move_to(move)]];
            const int value = futility_base + gain;
            if (value <= alpha && !move_gives_check(move, board)) {
                // The skipped move might have reached this value, so best must not stay below it,
                // or the returned upper bound would be too low. No line supports the value, so the
                // line is cleared.
                if (value > best) {
                    best = value;
                    pv[0] = 0;
                }
                continue;
            }
        }

        undo_record_t undo;
        move_do(board, move_code_t(move), &undo);
        const int v = -full_quiescence(board, -beta, -alpha, level - 1, ply + 1, child,
                                       qs_check_floor, thread);
        move_undo(board, move_code_t(move), &undo);

        if (v > best) {
            best = v;
            copy_line(pv, move, child);
            if (v > alpha) {
                alpha = v;
                if (v >= beta) return v;
            }
        }
    }

    // best starts from the evaluation unless in check, so an unset value here means a check
    // without any evasion: mate at this ply.
    if (best == score_unset) return ply - score_mate;
    return best;
}

// ===========================================================================
// Full-width node search
// ===========================================================================

int full_search(board_t* board, int alpha, int beta, int depth, int ply, uint16_t* pv,
                int node_kind, bool capture_extended, int thread) {
    assert(alpha < beta);
    assert(node_kind == expect_pv || node_kind == expect_cut || node_kind == expect_all);

    // Handed over before the node is counted, because full_quiescence counts it itself.
    if (depth <= 0) {
        return full_quiescence(board, alpha, beta, 0, ply, pv,
                               node_kind == expect_pv ? qs_check_floor_pv : qs_check_floor_other,
                               thread);
    }

    search_count_node(thread);
    pv[0] = 0;
    raise_seldepth(ply, thread);

    // Must come before the table probe: the table is keyed by position alone and knows nothing of
    // the repetitions or the clock on this path.
    if (search_is_draw_by_rule(board)) return 0;

    {
        int known;
        if (endgame_knowledge(board, ply, thread, &known)) return known;
    }

    checkers_t checkers;
    bool checkers_known = false;

    // Mate distance: the side to move is mated two plies later at worst, unless
    // it is mated now; it mates on the next ply at best.
    int low = ply - (score_mate - 2);
    if (low > alpha) {
        attack_set(&checkers, board);
        checkers_known = true;
        if (checkers.count > 0 && !has_evasion(board, &checkers)) low = ply - score_mate;
        if (low > alpha) {
            alpha = low;
            if (alpha >= beta) return alpha;
        }
    }
    const int high = score_mate - 1 - ply;
    if (high < beta) {
        beta = high;
        if (high <= alpha) return high;
    }

    // Table probe; a principal-variation node only takes the move.
    int hash_move = 0;
    {
        int cell_move, cell_depth, cell_bound, cell_score;
        if (trans_probe(&trans_table, board->position_key, &cell_move, &cell_depth, &cell_bound,
                        &cell_score)) {
            hash_move = cell_move;
            if (node_kind != expect_pv) {
                int bound = cell_bound;
                bool usable = true;
                // A shallower entry is normally good only for its move. A mate score is the
                // exception, since a mate once proven does not depend on the remaining depth, but
                // only the side of the bound that proves it is kept.
                if (cell_depth < depth) {
                    if (cell_score < -score_mate_edge && (cell_bound & bound_at_most) != 0) {
                        bound = bound_at_most;
                    } else if (cell_score > score_mate_edge && (cell_bound & bound_at_least) != 0) {
                        bound = bound_at_least;
                    } else {
                        usable = false;
                    }
                }
                if (usable) {
                    const int v = score_from_table(cell_score, ply);
                    if (bound == bound_exact) return v;
                    if ((bound & bound_at_least) != 0 && v >= beta) return v;
                    if ((bound & bound_at_most) != 0 && v <= alpha) return v;
                }
            }
        }
    }

    // Taken after the mate bounds have narrowed the window and before any move raises alpha, so
    // that the bound stored at the end describes the window really searched.
    const int old_alpha = alpha;
    if (ply >= ply_limit) return eval(board, alpha, beta, thread);

    if (!checkers_known) attack_set(&checkers, board);
    const bool in_check = checkers.count > 0;
    const int me = board->side_to_move;

    uint16_t child[pv_capacity];
    uint16_t played[move_list_capacity];
    int played_count = 0;
    int best = score_unset;
    int best_move = 0;

    // Null move, verified at depths above verify_cut.
    bool null_cut = false, verified_cut = false;
    // Passing only proves something when moving would normally be better. The piece count asks for
    // a piece besides the king, because with pawns alone being forced to move is often what loses.
    // Mate-sized betas are left out, and the last test meets the assertion in null_move_do.
    if (depth >= 2 && node_kind != expect_pv && !in_check && beta >= -score_mate_edge &&
        beta <= score_mate_edge && board->piece_list_len[me] >= 2 &&
        board->key_history_len < key_history_capacity) {
        null_undo_t undo;
        null_move_do(board, &undo);
        // Only whether the value reaches beta matters, so the window is one point wide. A reduced
        // depth of zero or less goes straight to quiescence.
        const int v = -full_search(board, -beta, -beta + 1, depth - null_move_r - 1, ply + 1, child,
                                   -node_kind, false, thread);
        null_move_undo(board, &undo);
        if (v >= beta) {
            if (depth <= verify_cut) {
                // A mate found after passing is no proven mate, so the value is capped. Since beta
                // is at most score_mate_edge here, the capped value still reaches beta.
                best = v < score_mate_edge ? v : score_mate_edge;
                null_cut = true;
            } else {
                int move = 0;
                // Searches this same position again at less depth, with real moves and no null
                // move at this node. If it stays below beta, best is still unset and the ordinary
                // move loop runs.
                const int w = full_no_null(board, alpha, beta, depth - verify_cut, ply, child,
                                           hash_move, &move, thread);
                if (w >= beta) {
                    // The results are laid out as if the move loop had cut off on its first move,
                    // so the updates and the store below need no special case. child already
                    // begins with the move, so it is copied without copy_line.
                    best = w;
                    best_move = move;
                    played[0] = uint16_t(move);
                    played_count = 1;
                    int i = 0;
                    do {
                        pv[i] = child[i];
                    } while (child[i++] != 0);
                    verified_cut = true;
                }
            }
        }
    }

    if (!null_cut && !verified_cut) {
        // Internal deepening finds a first move for a PV node the table knows nothing of.
        if (depth >= 3 && node_kind == expect_pv && hash_move == 0) {
            // The smaller of half the depth and depth - 2: depth 3 gives 1, 4 gives 2 and 8 gives
            // 4.
            const int shallow = depth / 2 < depth - 2 ? depth / 2 : depth - 2;
            const int v =
                full_search(board, alpha, beta, shallow, ply, child, expect_pv, false, thread);
            // A value at or below alpha singles out no move worth trying first, so the search is
            // repeated with the lower bound opened. The move is then read from the head of the
            // line and is 0 if the line is empty.
            if (v <= alpha)
                full_search(board, -window_edge, beta, shallow, ply, child, expect_pv, false,
                            thread);
            hash_move = child[0];
        }

        move_picker_t picker;
        sort_init(&picker, board, &checkers, ply, hash_move, thread);
        const bool single_reply = in_check && picker.batch.count == 1;
        const bool pv_node = node_kind == expect_pv;

        int futility = 0;
        bool futility_known = false;
        bool no_quiet_yet = true;

        int move;
        while ((move = sort_next(&picker, thread)) != 0) {
            bool child_flag;
            int new_depth = full_new_depth(depth, move, board, single_reply, pv_node,
                                           capture_extended, &child_flag);
            bool reduced = false;

            if (!in_check && new_depth < depth) {
                int passed = -1;  // the passed-pawn test, asked at most once
                auto is_passed = [&]() {
                    if (passed < 0) passed = move_is_passed_pawn(move, board) ? 1 : 0;
                    return passed == 1;
                };

                // The divisor is 1 at depths 1 and 2 and 2 at depths 3 and 4, so deeper nodes
                // prune less readily. Because more than depth moves must already have been played,
                // best is set by then and skipping cannot leave the node looking like one without
                // moves.
                if (!pv_node && depth <= 4) {
                    const int threshold = prune_rate_limit / (depth / 3 + 1);
                    if (picker.quiet_rate < threshold && played_count > depth && !is_passed())
                        continue;
                }

                if (!pv_node && depth <= 3 && move_is_quiet(move, board) && !is_passed()) {
                    // The evaluation belongs to the node, not the move, so it is computed at most
                    // once, and only if some move gets this far.
                    if (!futility_known) {
                        futility =
                            eval(board, futility_window_alpha, futility_window_beta, thread) +
                            futility_margin(depth);
                        futility_known = true;
                    }
                    if (futility <= alpha) {
                        // Raising best to the futility value keeps the returned upper bound
                        // honest. It also marks that a legal move existed: if every move is
                        // skipped here, the test after the loop must not report stalemate.
                        if (best < futility) {
                            best = futility;
                            pv[0] = 0;
                        }
                        continue;
                    }
                }

                // Late moves are searched one ply shallower. Captures before the first quiet move
                // to arrive here are spared; from that move on every kind is reduced. A
                // principal-variation node waits until six moves have been played.
                if (played_count >= 3 && depth >= 3 && !is_passed()) {
                    bool reduce = true;
                    if (no_quiet_yet) {
                        if (move_is_quiet(move, board)) {
                            no_quiet_yet = false;
                        } else {
                            reduce = false;
                        }
                    }
                    if (reduce && pv_node && played_count < 6) reduce = false;
                    if (reduce) {
                        new_depth--;
                        reduced = true;
                    }
                }
            }

            undo_record_t undo;
            move_do(board, move_code_t(move), &undo);
            int v;
            // Other nodes give each move their whole window, as does the first move of a
            // principal-variation node. A reduced move that beats alpha is searched again at its
            // unreduced depth: 4, then 5, in a node of depth 6.
            if (!pv_node || best == score_unset) {
                v = -full_search(board, -beta, -alpha, new_depth, ply + 1, child, -node_kind,
                                 child_flag, thread);
                if (v > alpha && reduced)
                    v = -full_search(board, -beta, -alpha, new_depth + 1, ply + 1, child,
                                     -node_kind, child_flag, thread);
            } else {
                // Once a first move is known, later ones need only be shown to be no better, which
                // a one-point window does cheaply. One that beats alpha is searched again with the
                // full window, with any reduction taken back.
                v = -full_search(board, -alpha - 1, -alpha, new_depth, ply + 1, child, expect_cut,
                                 child_flag, thread);
                if (v > alpha) {
                    if (reduced) new_depth++;
                    v = -full_search(board, -beta, -alpha, new_depth, ply + 1, child, expect_pv,
                                     child_flag, thread);
                }
            }
            move_undo(board, move_code_t(move), &undo);
            // Only searched moves are recorded; pruned ones are not charged a failed try in the
            // history.
            played[played_count++] = uint16_t(move);

            if (v > best) {
                best = v;
                copy_line(pv, move, child);
                if (v > alpha) {
                    alpha = v;
                    best_move = move;
                    if (v >= beta) break;
                }
            }
            // The first move searched did not cut off, so the node is probably no cut node after
            // all. Its remaining children are searched as expected cut nodes.
            if (node_kind == expect_cut) node_kind = expect_all;
        }

        // Each way of skipping a move leaves best set, so an unset value means no legal move: mate
        // in check, stalemate otherwise.
        if (best == score_unset) return in_check ? ply - score_mate : 0;
    }

    if (!null_cut)
        full_cutoff_updates(board, best_move, best, beta, depth, ply, played, played_count, thread);

    // Both bits together make an exact score. With old_alpha 10 and beta 50, a best of 30 sets
    // both, 60 only bound_at_least and 5 only bound_at_most.
    const int bound = (best > old_alpha ? bound_at_least : 0) | (best < beta ? bound_at_most : 0);
    trans_store(&trans_table, board->position_key, best_move, depth, bound,
                score_to_table(best, ply));
    return best;
}

// ===========================================================================
// Null-move verification
// ===========================================================================

int full_no_null(board_t* board, int alpha, int beta, int depth, int ply, uint16_t* pv,
                 int hash_move, int* best_move, int thread) {
    assert(alpha < beta);
    search_count_node(thread);
    pv[0] = 0;
    raise_seldepth(ply, thread);

    checkers_t checkers;
    attack_set(&checkers, board);
    *best_move = 0;

    move_picker_t picker;
    sort_init(&picker, board, &checkers, ply, hash_move, thread);
    uint16_t child[pv_capacity];
    int best = score_unset;
    int move;
    while ((move = sort_next(&picker, thread)) != 0) {
        bool child_flag;
        const int new_depth = full_new_depth(depth, move, board, false, false, false, &child_flag);
        undo_record_t undo;
        move_do(board, move_code_t(move), &undo);
        const int v = -full_search(board, -beta, -alpha, new_depth, ply + 1, child, expect_all,
                                   child_flag, thread);
        move_undo(board, move_code_t(move), &undo);
        if (v > best) {
            best = v;
            copy_line(pv, move, child);
            if (v > alpha) {
                alpha = v;
                *best_move = move;
                if (v >= beta) return v;
            }
        }
    }
    // The caller enters only when not in check, so having no legal move means stalemate and a
    // score of 0.
    return best == score_unset ? 0 : best;
}

// ===========================================================================
// Root search
// ===========================================================================

int search_full_root(move_list_t* list, board_t* board, int depth, bool open_window, int thread) {
    int alpha = -window_edge, beta = window_edge;
    if (depth >= 3) {
        const int centre = root_state[thread].prev_score;
        if (centre != 0) {
            alpha = centre - aspiration_half_width;
            beta = centre + aspiration_half_width;
        } else {
            // Around a previous score of 0 the window holds just one inner value, 0 itself, so a
            // position that stays level is confirmed with very few nodes.
            alpha = -1;
            beta = 1;
        }
    }
    return full_root(list, board, alpha, beta, depth, open_window, thread);
}

int full_root(move_list_t* list, board_t* board, int alpha, int beta, int depth, bool open_window,
              int thread) {
    assert(alpha < beta);
    search_count_root(thread);
    const int line_index = thread_state[thread].line_index;
    assert(line_index >= 0 && line_index < max_lines);
    best_line_t* lines = best_lines[thread];
    root_state_t* root = &root_state[thread];

    // Scores are cleared only for the first line. Later lines skip the moves that head earlier
    // ones, and those moves must keep the scores they earned.
    if (line_index == 0)
        for (int i = 0; i < list->count; i++) list->scores[i] = int16_t(score_unset);

    int best = score_unset;
    int old_alpha = alpha;
    const bool single_reply = list->count == 1 && board_in_check(board);
    uint16_t child[pv_capacity];

    for (int i = 0; i < list->count; i++) {
        const int move = list->moves[i];
        bool skip = false;
        for (int k = 0; k < line_index; k++)
            if (lines[k].pv[0] == move) skip = true;
        if (skip) continue;

        root->pass_depth = depth;
        root->current_move = move;
        root->move_index = i;
        root->move_count = list->count;

        if (thread == 0) {
            search_update_current(0);
            if (thread_state[0].elapsed >= report_delay) {
                char text[move_string_size];
                move_to_string(move_code_t(move), text, sizeof text);
                send("info currmove %s currmovenumber %d", text, i + 1);
            }
        }

        bool flag;
        const int new_depth = full_new_depth(depth, move, board, single_reply, true, false, &flag);

        undo_record_t undo;
        move_do(board, move_code_t(move), &undo);
        int v;
        if (open_window || best == score_unset) {
            v = root_child(board, alpha, beta, new_depth, child, expect_pv, flag, thread);
            // The first result fell below the window, so only the part under alpha is searched
            // again. alpha and old_alpha then move down together, so that the new value counts as
            // exact and not as an upper bound.
            if (v <= alpha) {
                root_research_step(thread);
                v = root_child(board, -window_edge, alpha, new_depth, child, expect_pv, flag,
                               thread);
                alpha = -window_edge;
                old_alpha = -window_edge;
            } else if (v >= beta) {
                root_research_step(thread);
                v = root_child(board, beta, window_edge, new_depth, child, expect_pv, flag, thread);
                beta = window_edge;
            }
        } else {
            v = root_child(board, alpha, alpha + 1, new_depth, child, expect_cut, flag, thread);
            if (v > alpha) {
                root_research_step(thread);
                // The upper end is opened at once instead of stopping at beta, so one re-search
                // gives the real value. If it passes beta, beta is opened too and the line is
                // marked exact.
                v = root_child(board, alpha, window_edge, new_depth, child, expect_pv, flag,
                               thread);
                if (v >= beta) beta = window_edge;
            }
        }
        move_undo(board, move_code_t(move), &undo);
        list->scores[i] = int16_t(v);

        if (v > best) {
            // The first move is always recorded, so there is a line to report whatever its score.
            // Later moves must beat alpha, as a null-window value at or below it is only a bound
            // and its line means little.
            if (best == score_unset || v > alpha) {
                best_line_t* line = &lines[line_index];
                line->move = move;
                line->score = v;
                line->bound = v <= alpha ? bound_at_most : v >= beta ? bound_at_least : bound_exact;
                line->depth = depth;
                copy_line(line->pv, move, child);
                search_update_best(thread);
                // With a move to answer, a stop or a time limit may end even the first pass.
                if (thread == 0) thread_control[0].stop_allowed = true;
            }
            best = v;
            // With an open window alpha stays put, so every move is searched with a full window
            // and gets a score of its own, not just a bound.
            if (v > alpha && !open_window) alpha = v;
        }
    }

    list_sort(list);

    // Only a line whose score lies inside the window is written back to the table, where its
    // entries may have been overwritten during the pass.
    if (best > old_alpha && best < beta) pv_fill(lines[line_index].pv, board);
    return best;
}

// Plays the line to its end by recursion and stores on the way back. Each store comes after the
// undo, so position_key is that of the position the move is played from. The board is as before on
// return.
void pv_fill(const uint16_t* pv, board_t* board) {
    const int move = pv[0];
    if (move == no_move || move == null_move_code) return;
    undo_record_t undo;
    move_do(board, move_code_t(move), &undo);
    pv_fill(pv + 1, board);
    move_undo(board, move_code_t(move), &undo);
    trans_store_move(&trans_table, board->position_key, move);
}
