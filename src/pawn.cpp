/*
 * Scores pawn structure by masking small bit sets with lookup tables. pawn_init_bit builds the
 * tables over eight-bit sets in which bit 0 stands for row or column 4, and pawn_comp_info applies
 * them to each colour's per-file rank sets. Enemy sets are mirrored first, so both sides are
 * compared in the rows of the colour being scored. pawn_init_bit and pawn_init must both run
 * before any scoring, since unfilled tables read as 0 and would silently give wrong terms.
 */
#include "pawn.h"

#include <cstring>

int32_t rank_bit[16];
int32_t ranks_below[16];
int32_t ranks_upto[16];
int32_t ranks_above[16];
int32_t ranks_from[16];
int32_t ranks_ahead1[16];
int32_t ranks_ahead2[16];
int32_t ranks_ahead3[16];

int32_t lowest_rank_of[256];
int32_t highest_rank_of[256];
int32_t bits_set_count[256];
int32_t byte_mirror[256];

constexpr int32_t row_low = 4, row_high = 11;

// Rows outside 4..11 give 0, which lets pawn_init_bit ask for rows past the far edge. Row 4 gives
// 1 and row 11 gives 128.
static int32_t row_bit(int32_t row) {
    return (row >= row_low && row <= row_high) ? 1 << (row - row_low) : 0;
}

void pawn_init_bit() {
    for (int32_t row = 0; row < 16; row++) {
        rank_bit[row] = ranks_below[row] = ranks_upto[row] = ranks_above[row] = ranks_from[row] = 0;
        ranks_ahead1[row] = ranks_ahead2[row] = ranks_ahead3[row] = 0;
    }
    for (int32_t row = row_low; row <= row_high; row++) {
        rank_bit[row] = row_bit(row);
        for (int32_t other = row_low; other <= row_high; other++) {
            if (other < row) ranks_below[row] |= row_bit(other);
            if (other <= row) ranks_upto[row] |= row_bit(other);
            if (other > row) ranks_above[row] |= row_bit(other);
            if (other >= row) ranks_from[row] |= row_bit(other);
        }
        // The three sets are cumulative and shrink at the edge: for row 9, ranks_ahead1 is row 10
        // (64), while ranks_ahead2 and ranks_ahead3 are both rows 10 and 11 (192).
        ranks_ahead1[row] = row_bit(row + 1);
        ranks_ahead2[row] = ranks_ahead1[row] | row_bit(row + 2);
        ranks_ahead3[row] = ranks_ahead2[row] | row_bit(row + 3);
    }
    for (int32_t bits = 0; bits < 256; bits++) {
        // The empty set keeps these starting values, lowest 11 and highest 4, so a caller must
        // rule it out before using either rank. The first loop runs downwards so that its last hit
        // is the lowest bit. Example: bits 6 gives lowest 5, highest 6, count 2 and mirror 96.
        int32_t lowest = row_high, highest = row_low, count = 0, mirror = 0;
        for (int32_t index = 7; index >= 0; index--) {
            if (bits & (1 << index)) {
                lowest = row_low + index;
                count++;
                mirror |= 1 << (7 - index);
            }
        }
        for (int32_t index = 0; index < 8; index++) {
            if (bits & (1 << index)) highest = row_low + index;
        }
        lowest_rank_of[bits] = lowest;
        highest_rank_of[bits] = highest;
        bits_set_count[bits] = count;
        byte_mirror[bits] = mirror;
    }
}

// ===========================================================================
// Pawn structure and its per-thread cache
// ===========================================================================

int32_t passer_rank_weight[16];

// By sq64, rank 1 first. Black's table is White's seen from Black's side.
// clang-format off
const int32_t pawn_control_bonus[2][64] = {
    {
        0,   0,   0,   0,   0,   0,   0,   0,
        0,   0,   0,   0,   0,   0,   0,   0,
        1,   2,   3,   3,   3,   3,   2,   1,
        2,   4,   5,   7,   7,   5,   4,   2,
        3,   5,   6,  10,  10,   6,   5,   3,
        5,  10,  15,  20,  20,  15,  10,   5,
        5,  10,  15,  25,  25,  15,  10,   5,
        5,   5,  10,  15,  15,  10,   5,   5,
    },
    {
        5,   5,  10,  15,  15,  10,   5,   5,
        5,  10,  15,  25,  25,  15,  10,   5,
        5,  10,  15,  20,  20,  15,  10,   5,
        3,   5,   6,  10,  10,   6,   5,   3,
        2,   4,   5,   7,   7,   5,   4,   2,
        1,   2,   3,   3,   3,   3,   2,   1,
        0,   0,   0,   0,   0,   0,   0,   0,
        0,   0,   0,   0,   0,   0,   0,   0,
    },
};
// clang-format on

pawn_cache_t pawn_cache[max_threads];

namespace {

// Structure terms, opening and endgame.
constexpr int32_t doubled_opening = 10, doubled_endgame = 20;
constexpr int32_t isolated_open_opening = 20, isolated_opening = 10, isolated_endgame = 20;
constexpr int32_t backward_open_opening = 16, backward_opening = 8, backward_endgame = 10;
constexpr int32_t candidate_opening_base = 5, candidate_opening_weight = 50;
constexpr int32_t candidate_endgame_base = 10, candidate_endgame_weight = 100;

// Steps from a pawn to the squares it attacks, by colour.
constexpr int32_t capture_step_left[2] = {15, -17};
constexpr int32_t capture_step_right[2] = {17, -15};

// Adding 128 rounds the quotient to the nearest for products that are not negative. A candidate on
// row 8 has weight 77, so it earns 5 + 3978 / 256 = 20 in the opening and 10 + 7828 / 256 = 40 in
// the endgame.
int32_t weighted(int32_t base, int32_t scale, int32_t weight) {
    return base + (scale * weight + 128) / 256;
}

}  // namespace

void pawn_init() {
    for (int32_t row = 0; row < 16; row++) passer_rank_weight[row] = 0;
    passer_rank_weight[7] = 26;
    passer_rank_weight[8] = 77;
    passer_rank_weight[9] = 154;
    passer_rank_weight[10] = 256;
    for (int thread = 0; thread < max_threads; thread++) {
        pawn_cache_t* cache = &pawn_cache[thread];
        if (cache->entries != nullptr) continue;  // allocated once, kept for the process
        cache->entry_count = 0;
        cache->index_mask = 0;
    }
}

void pawn_alloc() {
    for (int thread = 0; thread < max_threads; thread++)
        summary_cache_alloc(&pawn_cache[thread], pawn_cache_entries);
}

void pawn_clear(int thread) {
    assert(thread >= 0 && thread < max_threads);
    summary_cache_clear(&pawn_cache[thread]);
}

void pawn_comp_info(pawn_summary_t* out, const board_t* board) {
    assert(out != nullptr && board != nullptr);
    // Zeroes the slot fields too, so a key written into out before this call is lost. Fields set
    // only for some boards, such as lone_file_pawn, rely on this 0.
    std::memset(out, 0, sizeof(*out));
    int32_t opening[2] = {0, 0};
    int32_t endgame[2] = {0, 0};
    int32_t pawn_files[2] = {0, 0};

    for (int32_t colour = 0; colour < 2; colour++) {
        const int32_t other = colour ^ 1;
        const int32_t* own_bits = board->pawn_rank_bits[colour];
        const int32_t* other_bits = board->pawn_rank_bits[other];
        const int32_t enemy_pawn = pawn_by_colour[other];
        const int32_t enemy_behind =
            -pawn_step_by_colour[other];  // from a square to its enemy attackers' row
        for (const int32_t* pawn = board->pawn_list[colour]; *pawn != 0; pawn++) {
            const int32_t square = *pawn;
            const int32_t file = square_column(square);
            const int32_t row = square_relative_row(square, colour);
            assert(file >= 4 && file <= 11 && row >= 5 && row <= 10);

            pawn_files[colour] |= rank_bit[file];
            if (row == row_second) out->pawn_flags[colour] |= pawn_on_second_rank;

            const int32_t own = own_bits[file];
            // Pawns on columns 4 and 11 read columns 3 and 12 here. Those entries must exist and
            // hold 0, or an edge pawn would seem to have a neighbour.
            const int32_t own_left = own_bits[file - 1];
            const int32_t own_right = own_bits[file + 1];
            const int32_t adjacent = own_left | own_right;
            // Mirroring moves row r to 15 - r: an enemy pawn on its own row 5 appears on row 10
            // here.
            const int32_t enemy_file = byte_mirror[other_bits[file]];
            const int32_t enemy_left = byte_mirror[other_bits[file - 1]];
            const int32_t enemy_right = byte_mirror[other_bits[file + 1]];
            const int32_t enemy_adjacent = enemy_left | enemy_right;
            const int32_t both = own | enemy_file;

            // Only a pawn with a fellow behind it on the file counts, so two on a file cost one
            // penalty and three cost two.
            const bool doubled = (own & ranks_below[row]) != 0;
            const bool isolated = adjacent == 0;
            bool backward = false;
            // Only a pawn whose neighbours are all ahead of it can be backward. With one of them a
            // single row ahead, one step would draw level, so the pawn is backward only if a pawn
            // of either colour blocks that step or an enemy on an adjacent file stands one or two
            // rows ahead.
            if (!isolated && (adjacent & ranks_upto[row]) == 0) {
                if ((adjacent & ranks_ahead1[row]) != 0) {
                    backward =
                        ((ranks_ahead1[row] & both) | (enemy_adjacent & ranks_ahead2[row])) != 0;
                } else if (row == row_second && (adjacent & rank_bit[row + 2]) != 0) {
                    // The same test for the double step: both squares ahead must be free of pawns,
                    // and the adjacent files free of enemy pawns for three rows. Any other gap
                    // counts as backward.
                    backward =
                        ((ranks_ahead2[row] & both) | (enemy_adjacent & ranks_ahead3[row])) != 0;
                } else {
                    backward = true;
                }
            }
            // Own pawns block as well, so of several on one file only the front one can be open,
            // and thus a passer or candidate.
            const bool open = (both & ranks_above[row]) == 0;
            bool candidate = false;
            if (open) {
                if ((enemy_adjacent & ranks_above[row]) == 0) {
                    // A passer gets no bonus here, only its file's bit.
                    out->passer_files[colour] |= static_cast<uint8_t>(rank_bit[file]);
                } else {
                    // Supporters are level or behind, opponents ahead; defenders guard the pawn
                    // where it stands and attackers hit it there. Ties favour the pawn: one
                    // supporter against one opponent two rows ahead gives 1 >= 1 and 0 >= 0, a
                    // candidate.
                    const int32_t supporters = bits_set_count[own_left & ranks_upto[row]] +
                                               bits_set_count[own_right & ranks_upto[row]];
                    const int32_t opponents = bits_set_count[enemy_left & ranks_above[row]] +
                                              bits_set_count[enemy_right & ranks_above[row]];
                    const int32_t defenders = bits_set_count[own_left & rank_bit[row - 1]] +
                                              bits_set_count[own_right & rank_bit[row - 1]];
                    const int32_t attackers = bits_set_count[enemy_left & rank_bit[row + 1]] +
                                              bits_set_count[enemy_right & rank_bit[row + 1]];
                    candidate = supporters >= opponents && defenders >= attackers;
                }
            }

            const int32_t steps[2] = {capture_step_left[colour], capture_step_right[colour]};
            for (const int32_t step : steps) {
                const int32_t target = square + step;
                // This test must precede the table lookup, since a capture step from an edge
                // column can leave the 64 squares.
                if (board->content[target] == content_off_board) continue;
                const int32_t bonus = pawn_control_bonus[colour][square_to_sq64(target)];
                // An enemy pawn attacking target stands one row beyond it on a neighbouring
                // column; for White that is target + 15 or target + 17. A contested square earns
                // half, rounded up: 7 becomes 4 and 1 stays 1.
                const int32_t from = target + enemy_behind;
                const bool contested = board->content[from - 1] == enemy_pawn ||
                                       board->content[from + 1] == enemy_pawn;
                opening[colour] += contested ? (bonus + 1) / 2 : bonus;
            }

            if (doubled) {
                opening[colour] -= doubled_opening;
                endgame[colour] -= doubled_endgame;
            }
            if (isolated) {
                opening[colour] -= open ? isolated_open_opening : isolated_opening;
                endgame[colour] -= isolated_endgame;
            }
            if (backward) {
                opening[colour] -= open ? backward_open_opening : backward_opening;
                endgame[colour] -= backward_endgame;
            }
            if (candidate) {
                const int32_t weight = passer_rank_weight[row];
                opening[colour] +=
                    weighted(candidate_opening_base, candidate_opening_weight, weight);
                endgame[colour] +=
                    weighted(candidate_endgame_base, candidate_endgame_weight, weight);
            }
        }
    }

    out->opening_score = static_cast<int16_t>(opening[colour_white] - opening[colour_black]);
    out->endgame_score = static_cast<int16_t>(endgame[colour_white] - endgame[colour_black]);

    for (int32_t colour = 0; colour < 2; colour++) {
        const int32_t files = pawn_files[colour];
        if (files == 0 || bits_set_count[files] != 1) continue;
        // A file set can index a rank table because columns share the numbering 4..11.
        const int32_t file = lowest_rank_of[files];
        const int32_t own = board->pawn_rank_bits[colour][file];
        const int32_t rear = lowest_rank_of[own];
        const int32_t* other_bits = board->pawn_rank_bits[colour ^ 1];
        // Only the adjacent files are examined, so an enemy pawn on the same file does not rule
        // the colour out.
        const int32_t enemy_adjacent =
            byte_mirror[other_bits[file - 1]] | byte_mirror[other_bits[file + 1]];
        if ((enemy_adjacent & ranks_above[rear]) != 0) continue;
        // A front pawn on row 8, column 6 gives 8 * 16 + 6 = 134. The row is at least 5, so a
        // stored value never looks like the 0 for none.
        out->lone_file_pawn[colour] = static_cast<uint8_t>(highest_rank_of[own] * 16 + file);
    }
}
