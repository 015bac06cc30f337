/*
 * Fills lookup tables indexed by the difference between two squares, and uses them to find the men
 * that give check. attack_init writes the tables and has to run before any lookup, but after
 * vector_king_distance is filled, because zone_build reads it. A mask lookup first tells whether a
 * man could reach a square on an empty board; the step tables then give the direction in which
 * attack_set and attack_reaches walk to see whether the way is clear.
 */
#include "attack.h"

#include "vector.h"

int32_t attack_line_step[delta_count];
int32_t attack_any_step[delta_count];
int32_t attack_piece_mask[delta_count];
int32_t attack_step_mask[35];
int32_t attack_piece_type[256];
int32_t attack_zone_steps[4][256][4];

// Each row of attack_zone_steps has four cells, so two entries leave room for the closing zero.
constexpr int32_t attack_zone_entries = 2;

static int32_t attack_zone_count[4][256];

// Many pairs of squares share one difference, so the same displacement is offered again and again
// and must be dropped as a duplicate. Once a row holds two entries, further ones are ignored, so
// the order of the step lists decides which two stay.
static void zone_offer(int32_t type, int32_t delta, int32_t displacement) {
    int32_t* cell = attack_zone_steps[type][delta + delta_offset];
    int32_t& count = attack_zone_count[type][delta + delta_offset];
    for (int32_t index = 0; index < count; index++) {
        if (cell[index] == displacement) return;
    }
    if (count < attack_zone_entries) cell[count++] = displacement;
}

static void zone_build() {
    // Entry 0 is the knight, which does not slide and has its own loop; the slider loop therefore
    // starts at type 1.
    const int32_t* slider_steps[4] = {nullptr, bishop_steps, rook_steps, queen_steps};
    for (int32_t type = 0; type < 4; type++) {
        for (int32_t index = 0; index < 256; index++) {
            attack_zone_count[type][index] = 0;
            for (int32_t entry = 0; entry < 4; entry++) attack_zone_steps[type][index][entry] = 0;
        }
    }
    // Goes through each pair of king and piece squares. A target off the board for one pair may be
    // on it for another pair with the same difference, so a row collects the results of all of
    // them.
    for (int32_t king = 0; king < square_count; king++) {
        if (!square_is_ok(king)) continue;
        for (int32_t piece = 0; piece < square_count; piece++) {
            if (!square_is_ok(piece)) continue;
            const int32_t delta = king - piece;
            for (const int32_t* step = knight_steps; *step != 0; step++) {
                const int32_t target = piece + *step;
                // Accepts a jump that lands next to the king. With the king 34 away, a step of 33
                // leaves a difference of 1, one king move, so 33 is stored.
                if (square_is_ok(target) &&
                    vector_king_distance[king - target + delta_offset] == 1) {
                    zone_offer(0, delta, *step);
                }
            }
            for (int32_t type = 1; type < 4; type++) {
                for (const int32_t* step = slider_steps[type]; *step != 0; step++) {
                    for (int32_t target = piece + *step; square_is_ok(target); target += *step) {
                        // Walks an empty board and stores the whole displacement to the first
                        // square next to the king, not the unit step. For a rook with the king 49
                        // away (three ranks and one file), step 16 leaves 33, still two king
                        // moves; the next target leaves 17, one king move, so 32 is stored.
                        if (vector_king_distance[king - target + delta_offset] == 1) {
                            zone_offer(type, delta, target - piece);
                            break;
                        }
                    }
                }
            }
        }
    }
    for (int32_t type = 0; type < 4; type++) {
        for (int32_t index = 0; index < 256; index++)
            attack_zone_steps[type][index][attack_zone_count[type][index]] = 0;
    }
}

void attack_init() {
    for (int32_t index = 0; index < delta_count; index++) {
        attack_line_step[index] = 0;
        attack_any_step[index] = 0;
        attack_piece_mask[index] = 0;
    }
    // Steps run from -17 to 17, which the offset of 17 maps to 0 to 34.
    for (int32_t index = 0; index < 35; index++) attack_step_mask[index] = 0;

    // The index is target minus pawn square: black captures towards lower squares, white towards
    // higher ones.
    attack_piece_mask[delta_offset - 17] |= black_pawn_bit;
    attack_piece_mask[delta_offset - 15] |= black_pawn_bit;
    attack_piece_mask[delta_offset + 15] |= white_pawn_bit;
    attack_piece_mask[delta_offset + 17] |= white_pawn_bit;

    for (const int32_t* step = knight_steps; *step != 0; step++) {
        attack_piece_mask[delta_offset + *step] |= knight_bit;
        // A knight step goes into attack_any_step but not into attack_line_step, which stays 0.
        // attack_reaches then arrives in one step and tests no square in between.
        attack_any_step[delta_offset + *step] = *step;
    }
    const int32_t* slider_steps[2] = {bishop_steps, rook_steps};
    const int32_t slider_bits[2] = {bishop_bit, rook_bit};
    for (int32_t slider = 0; slider < 2; slider++) {
        for (const int32_t* step = slider_steps[slider]; *step != 0; step++) {
            attack_step_mask[*step + attack_step_offset] |= slider_bits[slider];
            // Seven steps are the longest ray on the board. No two rays share a difference, so the
            // step entries do not overwrite each other; the masks are combined with OR because
            // several kinds of men can share one.
            for (int32_t distance = 1; distance <= 7; distance++) {
                const int32_t index = delta_offset + distance * *step;
                attack_line_step[index] = *step;
                attack_any_step[index] = *step;
                attack_piece_mask[index] |= slider_bits[slider];
            }
        }
    }
    // King and pawn differences get no step here: they are one-square slider differences too, so
    // the loop above has already entered their step for attack_reaches.
    for (const int32_t* step = king_steps; *step != 0; step++)
        attack_piece_mask[delta_offset + *step] |= king_bit;

    for (int32_t piece = 0; piece < 256; piece++) attack_piece_type[piece] = -1;
    attack_piece_type[white_knight] = attack_piece_type[black_knight] = 0;
    attack_piece_type[white_bishop] = attack_piece_type[black_bishop] = 1;
    attack_piece_type[white_rook] = attack_piece_type[black_rook] = 2;
    attack_piece_type[white_queen] = attack_piece_type[black_queen] = 3;

    zone_build();
}

void attack_set(checkers_t* checkers, const board_t* board) {
    assert(checkers != nullptr && board != nullptr);
    const int32_t me = board->side_to_move, opponent = me ^ 1;
    const int32_t king = board->piece_list[me][0];
    const int32_t pawn = pawn_by_colour[opponent];
    int32_t count = 0;
    // A set-up position with three checkers is refused by board_init_list;
    // the bound keeps the record whole even so.
    auto add = [&](int32_t square, int32_t step) {
        if (count < 2) {
            checkers->squares[count] = square;
            checkers->steps[count] = step;
            count++;
        }
    };
    // Looks backwards from the king along the enemy pawns' direction: a pawn that checks stands
    // one rank behind, one file to either side. With a black king on e8 these squares are d7 and
    // f7. Contact checks carry step 0, as there is no square to block.
    const int32_t behind = king - pawn_step_by_colour[opponent];
    if (board->content[behind + 1] == pawn) add(behind + 1, 0);
    if (board->content[behind - 1] == pawn) add(behind - 1, 0);
    // Skips the first entry, the enemy king, which cannot give check.
    for (const int32_t* from = board->piece_list[opponent] + 1; *from != 0; from++) {
        const int32_t piece = board->content[*from];
        const int32_t delta = king - *from + delta_offset;
        if ((piece & attack_piece_mask[delta]) == 0) continue;
        if (piece_is_slider(piece)) {
            // The king lies on this ray, so the walk ends there at the latest. The step is stored
            // negated, pointing from the king to the checker: for a rook on e8 and a king on e1
            // the walk uses -16 and the record gets 16.
            const int32_t step = attack_line_step[delta];
            int32_t square = *from + step;
            while (board->content[square] == content_empty) square += step;
            if (square == king) add(*from, -step);
        } else {
            add(*from, 0);
        }
    }
    checkers->count = count;
    // The count is at most two and the arrays have three cells, so the closing zero fits.
    checkers->squares[count] = 0;
    checkers->steps[count] = 0;
}
