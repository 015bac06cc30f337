/*
 * Computes a static score: eval() sums opening and endgame values from material, square and pawn
 * data, lets the pattern, passer, piece and king terms add to them, and blends the two by game
 * phase. Sums run from White's side until the return, which turns them to the side to move. Draw
 * rules run first and can end the call with 0 or zero one side's scale, which is applied after
 * blending. Squares pack row and file into one byte, both 4 to 11 on the board; relative rows
 * count from a side's own first rank. eval_init() must have filled the two tables before piece and
 * king terms are used.
 */
#include "eval.h"

#include <cassert>
#include <cstdlib>
#include <initializer_list>

#include "attack.h"
#include "move.h"
#include "pawn.h"
#include "piece.h"
#include "see.h"
#include "square.h"
#include "trans.h"
#include "vector.h"

// Indexed by the moving colour, then by the content code of the target cell: 1 for an empty cell
// or an enemy man, 0 for every other code. Mobility loops can therefore add the entry without
// testing what they hit.
int32_t mobility_gain[2][256];
// Weight of a piece in a king attack, the same for both colours: 1 for a knight or bishop, 2 for a
// rook, 4 for a queen. Pawns and kings stay 0.
int32_t attacker_value[256];

namespace {

// Patterns.
constexpr int32_t trapped_bishop_penalty = 100;
constexpr int32_t trapped_bishop_far_penalty = 50;
// Charged to the opening sum only, as is the trapped rook; the trapped bishop penalties go into
// both sums.
constexpr int32_t blocked_bishop_penalty = 55;
constexpr int32_t trapped_rook_penalty = 55;

// Piece activity.
constexpr int32_t knight_mobility_base = 4, knight_mobility_weight = 5;
// For each mobility term the base is the count that scores zero, and fewer cells score negative. A
// bishop with 9 cells gets 5 * (9 - 6) = 15, one with 2 cells gets 5 * (2 - 6) = -20.
constexpr int32_t bishop_mobility_base = 6, bishop_mobility_weight = 5;
constexpr int32_t rook_mobility_base = 7, rook_mobility_opening = 2, rook_mobility_endgame = 4;
constexpr int32_t queen_mobility_base = 13, queen_mobility_opening = 4, queen_mobility_endgame = 8;
constexpr int32_t rook_own_pawn_opening = 11, rook_own_pawn_endgame = 10;
constexpr int32_t rook_half_open_opening = 1;
constexpr int32_t rook_open_opening = 11, rook_open_endgame = 10;
constexpr int32_t rook_king_file_bonus = 24, rook_king_file_near_bonus = 14;
constexpr int32_t rook_seventh_opening = 25, rook_seventh_endgame = 40;
constexpr int32_t queen_seventh_opening = 15, queen_seventh_endgame = 22;
constexpr int32_t queen_closeness_base = 10;
constexpr int32_t invasion_weight_minor = 1, invasion_weight_rook = 2, invasion_weight_queen = 4;
// Rows run from 4 to 11, so 8 is a side's fifth rank, the first one across the middle.
constexpr int32_t relative_row_enemy_half = 8;

// King safety.
constexpr int32_t shelter_full = 36;
// Stands in for a computed shelter of exactly 0, so even unmoved pawns in front of the king carry
// a small danger.
constexpr int32_t shelter_perfect = 11;
constexpr int32_t storm_step = 14;
// Multiplies the summed attacker_value of the pieces bearing on a king, before
// attacker_count_scale reduces it.
constexpr int32_t king_attack_weight = 20;

// Strips the colour bits from a content code, so one switch over piece types serves both sides.
constexpr int32_t type_mask = ~colour_bits;

// King steps between two squares, read by their difference. A difference can be negative, so
// delta_offset shifts it to a valid index.
inline int32_t distance(int32_t square_1, int32_t square_2) {
    return vector_king_distance[square_1 - square_2 + delta_offset];
}

// Parity of file plus row, taken from the low bits of the two halves of the square: a1 is 0x44 and
// gives 0, b1 is 0x45 and gives 1. Only equality between two results matters to the callers.
inline int32_t square_colour(int32_t square) {
    return (square ^ (square >> 4)) & 1;
}

}  // namespace

// By sq64, rank 1 first; black's half is white's seen from the other side.
const int32_t knight_anchor_bonus[2][64] = {
    {
        0, 0, 0, 0,  0,  0, 0, 0,  //
        0, 0, 0, 0,  0,  0, 0, 0,  //
        2, 2, 5, 5,  5,  5, 2, 2,  //
        3, 3, 6, 12, 12, 6, 3, 3,  //
        3, 4, 7, 12, 12, 7, 4, 3,  //
        3, 5, 7, 7,  7,  7, 5, 3,  //
        2, 3, 3, 3,  3,  3, 3, 2,  //
        0, 0, 0, 0,  0,  0, 0, 0,  //
    },
    {
        0, 0, 0, 0,  0,  0, 0, 0,  //
        2, 3, 3, 3,  3,  3, 3, 2,  //
        3, 5, 7, 7,  7,  7, 5, 3,  //
        3, 4, 7, 12, 12, 7, 4, 3,  //
        3, 3, 6, 12, 12, 6, 3, 3,  //
        2, 2, 5, 5,  5,  5, 2, 2,  //
        0, 0, 0, 0,  0,  0, 0, 0,  //
        0, 0, 0, 0,  0,  0, 0, 0,  //
    },
};

// Indexed by the number of pieces in the enemy half and then multiplied by their summed weight, so
// the term grows faster than the number of pieces.
const int32_t invasion_bonus[16] = {0, 2, 5, 8, 12, 15, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20};
// Fixed point with 256 as the whole. The entry for one attacker is 0, so a lone piece near the
// king costs nothing, while two count half and ten or more count fully.
const int32_t attacker_count_scale[16] = {0,   0,   128, 192, 224, 240, 248, 252,
                                          254, 255, 256, 256, 256, 256, 256, 256};

// ---------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------

void eval_init() {
    // Built once into locals and written only where an entry differs, so a
    // second call (another initialisation) never lets a running search read
    // a half-built table.
    int32_t gain[2][256] = {};
    int32_t value[256] = {};
    for (int colour = 0; colour < 2; colour++) {
        const int32_t other = colour ^ 1;
        // Codes not set here keep the 0 from the initialiser, so a cell holding an own man adds
        // nothing.
        gain[colour][content_empty] = 1;
        gain[colour][pawn_by_colour[other]] = 1;
        for (int32_t type : {knight_bit, bishop_bit, rook_bit, queen_bits, king_bit}) {
            gain[colour][type | colour_bit(other)] = 1;
        }
    }
    // Squares held by a code that is not set here weigh 0. eval_king() still counts such a piece
    // as an attacker if it bears on the zone, since the count and the weight are kept apart.
    for (int colour = 0; colour < 2; colour++) {
        value[knight_bit | colour_bit(colour)] = 1;
        value[bishop_bit | colour_bit(colour)] = 1;
        value[rook_bit | colour_bit(colour)] = 2;
        value[queen_bits | colour_bit(colour)] = 4;
    }
    for (int colour = 0; colour < 2; colour++) {
        for (int code = 0; code < 256; code++) {
            if (mobility_gain[colour][code] != gain[colour][code])
                mobility_gain[colour][code] = gain[colour][code];
        }
    }
    for (int code = 0; code < 256; code++) {
        if (attacker_value[code] != value[code]) attacker_value[code] = value[code];
    }
}

// ---------------------------------------------------------------------------
// Patterns
// ---------------------------------------------------------------------------

void eval_pattern(const board_t* board, int* opening, int* endgame) {
    // Both sums are from White's side: a handicap of White is subtracted and one of Black is
    // added. Each corner test joins two placements with an or, so a corner is charged once even if
    // both hold.
    const int32_t* c = board->content;
    int op = 0, eg = 0;

    // Bishops trapped on the rim by a pawn.
    if ((c[square_a7] == white_bishop && c[square_b6] == black_pawn) ||
        (c[square_b8] == white_bishop && c[square_c7] == black_pawn)) {
        op -= trapped_bishop_penalty;
        eg -= trapped_bishop_penalty;
    }
    if ((c[square_h7] == white_bishop && c[square_g6] == black_pawn) ||
        (c[square_g8] == white_bishop && c[square_f7] == black_pawn)) {
        op -= trapped_bishop_penalty;
        eg -= trapped_bishop_penalty;
    }
    if ((c[square_a2] == black_bishop && c[square_b3] == white_pawn) ||
        (c[square_b1] == black_bishop && c[square_c2] == white_pawn)) {
        op += trapped_bishop_penalty;
        eg += trapped_bishop_penalty;
    }
    if ((c[square_h2] == black_bishop && c[square_g3] == white_pawn) ||
        (c[square_g1] == black_bishop && c[square_f2] == white_pawn)) {
        op += trapped_bishop_penalty;
        eg += trapped_bishop_penalty;
    }
    // One square further from the corner the bishop has more room, so this costs half of the full
    // penalty. It is a separate test and can add to the one for a bishop on the seventh rank.
    if (c[square_a6] == white_bishop && c[square_b5] == black_pawn) {
        op -= trapped_bishop_far_penalty;
        eg -= trapped_bishop_far_penalty;
    }
    if (c[square_h6] == white_bishop && c[square_g5] == black_pawn) {
        op -= trapped_bishop_far_penalty;
        eg -= trapped_bishop_far_penalty;
    }
    if (c[square_a3] == black_bishop && c[square_b4] == white_pawn) {
        op += trapped_bishop_far_penalty;
        eg += trapped_bishop_far_penalty;
    }
    if (c[square_h3] == black_bishop && c[square_g4] == white_pawn) {
        op += trapped_bishop_far_penalty;
        eg += trapped_bishop_far_penalty;
    }

    // Bishops shut in behind their own blocked centre pawn.
    if (c[square_d2] == white_pawn && c[square_d3] != content_empty &&
        c[square_c1] == white_bishop) {
        op -= blocked_bishop_penalty;
    }
    if (c[square_e2] == white_pawn && c[square_e3] != content_empty &&
        c[square_f1] == white_bishop) {
        op -= blocked_bishop_penalty;
    }
    if (c[square_d7] == black_pawn && c[square_d6] != content_empty &&
        c[square_c8] == black_bishop) {
        op += blocked_bishop_penalty;
    }
    if (c[square_e7] == black_pawn && c[square_e6] != content_empty &&
        c[square_f8] == black_bishop) {
        op += blocked_bishop_penalty;
    }

    // Rooks shut in by their own uncastled king.
    if ((c[square_b1] == white_king || c[square_c1] == white_king) &&
        (c[square_a1] == white_rook || c[square_a2] == white_rook || c[square_b1] == white_rook)) {
        // The rook on b1 can only match with the king on c1, since one square holds one man.
        // Castling rights are not consulted; the placement alone decides.
        op -= trapped_rook_penalty;
    }
    if ((c[square_f1] == white_king || c[square_g1] == white_king) &&
        (c[square_h1] == white_rook || c[square_h2] == white_rook || c[square_g1] == white_rook)) {
        op -= trapped_rook_penalty;
    }
    if ((c[square_b8] == black_king || c[square_c8] == black_king) &&
        (c[square_a8] == black_rook || c[square_a7] == black_rook || c[square_b8] == black_rook)) {
        op += trapped_rook_penalty;
    }
    if ((c[square_f8] == black_king || c[square_g8] == black_king) &&
        (c[square_h8] == black_rook || c[square_h7] == black_rook || c[square_g8] == black_rook)) {
        op += trapped_rook_penalty;
    }

    *opening += op;
    *endgame += eg;
}

// ---------------------------------------------------------------------------
// Piece activity
// ---------------------------------------------------------------------------

namespace {

// Empty cells along each direction, plus one for an enemy man that ends it.
inline int32_t line_mobility(const int32_t* content, const int32_t* gain, int32_t from,
                             const int32_t* steps) {
    // There is no bounds test in the walk. It relies on the cells around the board holding
    // something other than content_empty, with a gain of 0, so that a line ends at the edge
    // without being credited.
    int32_t count = 0;
    for (; *steps != 0; steps++) {
        const int32_t step = *steps;
        int32_t to = from + step;
        while (content[to] == content_empty) {
            count++;
            to += step;
        }
        count += gain[content[to]];
    }
    return count;
}

// The colour's seventh-rank pieces only count with a target there: enemy
// pawns on their second rank or the enemy king shut in on its first.
inline bool seventh_rank_target(const board_t* board, const pawn_summary_t* pawns, int32_t colour) {
    // Row tests by the callers decide that the piece is on its seventh rank; this decides only
    // whether that is worth a bonus. The king is looked up at index 0 of the piece list and its
    // row is seen from the attacker's side, so row_last is the enemy's home rank.
    const int32_t enemy = colour ^ 1;
    if ((pawns->pawn_flags[enemy] & pawn_on_second_rank) != 0) return true;
    return square_relative_row(board->piece_list[enemy][0], colour) == row_last;
}

}  // namespace

// Adds mobility, placement and invasion terms for the pieces other than kings and pawns. Each
// colour is summed as if it were the side to profit, and only the difference at the end is White's
// view, so terms inside the loop need no sign by colour.
void eval_piece(const board_t* board, const material_summary_t* material,
                const pawn_summary_t* pawns, int* opening, int* endgame) {
    const int32_t* content = board->content;
    int op[2] = {0, 0};
    int eg[2] = {0, 0};

    for (int32_t colour = 0; colour < 2; colour++) {
        const int32_t enemy = colour ^ 1;
        const int32_t* gain = mobility_gain[colour];
        const int32_t enemy_pawn = pawn_by_colour[enemy];
        const int32_t enemy_pawn_step = pawn_step_by_colour[enemy];
        const int32_t own_pawn = pawn_by_colour[colour];
        const int32_t own_pawn_step = pawn_step_by_colour[colour];
        const int32_t enemy_king = board->piece_list[enemy][0];
        const int32_t flip = rank_flip_by_colour[colour];
        int32_t invaders = 0;
        int32_t invasion_weight = 0;

        // The king sits at index 0 and is skipped; a zero square ends the list. Pawns are kept in
        // pawn_list and do not appear here.
        for (const int32_t* list = board->piece_list[colour] + 1; *list != 0; list++) {
            const int32_t from = *list;
            const int32_t piece = content[from];
            // For White the flip leaves the row alone; for Black it mirrors 4 to 11, 5 to 10 and
            // so on, so the row tests below read the same for both.
            const int32_t relative_row = (from >> 4) ^ flip;
            switch (piece & type_mask) {
                case knight_bit: {
                    int32_t count = 0;
                    for (const int32_t* step = knight_steps; *step != 0; step++) {
                        const int32_t to = from + *step;
                        // A target an enemy pawn covers is no real gain.
                        const int32_t behind = to - enemy_pawn_step;
                        // An enemy pawn captures onto the target from one step behind it, on
                        // either neighbouring file. With Black as the enemy, its step points down,
                        // so the cells looked at are the two diagonally above the target.
                        if (content[behind - 1] == enemy_pawn || content[behind + 1] == enemy_pawn)
                            continue;
                        count += gain[content[to]];
                    }
                    // A knight with all eight targets open scores 5 * (8 - 4) = 20, one in the
                    // corner with two open targets scores 5 * (2 - 4) = -10.
                    const int32_t mobility = count - knight_mobility_base;
                    op[colour] += knight_mobility_weight * mobility;
                    eg[colour] += knight_mobility_weight * mobility;
                    const int32_t anchor = knight_anchor_bonus[colour][sq64_by_square[from]];
                    const int32_t support = from - own_pawn_step;
                    // Each own pawn protecting the knight adds the square's bonus, so two pawns
                    // count it twice: a white knight on e5 gets 12 for one pawn and 24 for two.
                    // Without a protecting pawn the square earns nothing.
                    if (content[support - 1] == own_pawn) op[colour] += anchor;
                    if (content[support + 1] == own_pawn) op[colour] += anchor;
                    if (relative_row >= relative_row_enemy_half) {
                        invaders++;
                        invasion_weight += invasion_weight_minor;
                    }
                    break;
                }
                case bishop_bit: {
                    // An enemy man at the end of a line counts as one more cell and an own man
                    // does not. The walk does not look at whether pawns cover the cells, unlike
                    // the knight's count.
                    const int32_t mobility =
                        line_mobility(content, gain, from, bishop_steps) - bishop_mobility_base;
                    op[colour] += bishop_mobility_weight * mobility;
                    eg[colour] += bishop_mobility_weight * mobility;
                    if (relative_row >= relative_row_enemy_half) {
                        invaders++;
                        invasion_weight += invasion_weight_minor;
                    }
                    break;
                }
                case rook_bit: {
                    const int32_t mobility =
                        line_mobility(content, gain, from, rook_steps) - rook_mobility_base;
                    // The same count is worth twice as much in the endgame. On an empty board a
                    // rook reaches 14 cells, which gives 2 * 7 = 14 in the opening and 4 * 7 = 28
                    // in the endgame.
                    op[colour] += rook_mobility_opening * mobility;
                    eg[colour] += rook_mobility_endgame * mobility;
                    const int32_t file = from & 15;
                    // The bits cover the whole file, so an own pawn behind the rook closes it as
                    // much as one in front. The file and king bonuses below are reached only
                    // without any own pawn there.
                    if (board->pawn_rank_bits[colour][file] != 0) {
                        op[colour] -= rook_own_pawn_opening;
                        eg[colour] -= rook_own_pawn_endgame;
                    } else {
                        if (board->pawn_rank_bits[enemy][file] != 0) {
                            op[colour] += rook_half_open_opening;
                        } else {
                            op[colour] += rook_open_opening;
                            eg[colour] += rook_open_endgame;
                        }
                        // side_king_safety is read from the enemy's flags because it is the enemy
                        // king that the rook aims at. eval_king() uses the same flag to decide
                        // whether that king is judged at all.
                        if ((material->side_flags[enemy] & side_king_safety) != 0) {
                            const int32_t gap = std::abs(file - (enemy_king & 15));
                            if (gap == 0) {
                                op[colour] += rook_king_file_bonus;
                            } else if (gap == 1) {
                                op[colour] += rook_king_file_near_bonus;
                            }
                        }
                    }
                    if (relative_row == row_seventh && seventh_rank_target(board, pawns, colour)) {
                        op[colour] += rook_seventh_opening;
                        eg[colour] += rook_seventh_endgame;
                    }
                    if (relative_row >= relative_row_enemy_half) {
                        invaders++;
                        invasion_weight += invasion_weight_rook;
                    }
                    break;
                }
                case queen_bits: {
                    const int32_t mobility =
                        line_mobility(content, gain, from, queen_steps) - queen_mobility_base;
                    op[colour] += queen_mobility_opening * mobility;
                    eg[colour] += queen_mobility_endgame * mobility;
                    // File distance plus row distance, not king steps: a queen beside the king on
                    // the same row gets 10 - 1 = 9, and one in the opposite corner gets 10 - 7 - 7
                    // = -4.
                    const int32_t closeness = queen_closeness_base -
                                              std::abs((from & 15) - (enemy_king & 15)) -
                                              std::abs((from >> 4) - (enemy_king >> 4));
                    op[colour] += closeness;
                    eg[colour] += closeness;
                    if (relative_row == row_seventh && seventh_rank_target(board, pawns, colour)) {
                        op[colour] += queen_seventh_opening;
                        eg[colour] += queen_seventh_endgame;
                    }
                    if (relative_row >= relative_row_enemy_half) {
                        invaders++;
                        invasion_weight += invasion_weight_queen;
                    }
                    break;
                }
                default:
                    break;
            }
        }
        // The number of invaders picks the factor and their weights add up. A knight and a rook
        // across the middle give 5 * (1 + 2) = 15, a queen alone gives 2 * 4 = 8. The index is
        // held at 15, the end of the table.
        op[colour] += invasion_bonus[invaders < 15 ? invaders : 15] * invasion_weight;
    }

    *opening += op[0] - op[1];
    *endgame += eg[0] - eg[1];
}

// ---------------------------------------------------------------------------
// King safety
// ---------------------------------------------------------------------------

int shelter_file(const board_t* board, int file, int rank, int colour) {
    assert(file >= 3 && file <= 12 && rank >= 4 && rank <= 11);
    // The mask keeps own pawns at or ahead of the given row, so a pawn the king has already passed
    // gives no cover. The nearest remaining one counts; for a file without any, the result rests
    // on the table's entry for 0.
    const int32_t row = lowest_rank_of[board->pawn_rank_bits[colour][file] & ranks_from[rank]];
    // A larger result means more danger. A pawn still on row 5 has a gap of 6 and costs 36 - 36 =
    // 0; one step further, on row 6, it costs 36 - 25 = 11. The square makes the first steps the
    // most expensive.
    const int32_t gap = row_last - row;
    return shelter_full - gap * gap;
}

// Looks at the most advanced enemy pawn of the file, with rows counted from the enemy's side. Rows
// 7, 8 and 9 give 14, 28 and 42. A pawn that has gone beyond those rows or has not reached them
// gives 0.
int storm_file(const board_t* board, int file, int colour) {
    assert(file >= 3 && file <= 12);
    const int32_t row = highest_rank_of[board->pawn_rank_bits[colour ^ 1][file]];
    // The enemy's relative rows 7, 8, 9 are our fifth, fourth and third ranks.
    if (row >= row_fourth && row <= row_fourth + 2) return storm_step * (row - row_fourth + 1);
    return 0;
}

// Danger of a king on the given square from missing own pawns and advancing enemy ones. The square
// need not hold the king: eval_king() also asks about the squares castling could lead to.
int shelter_square(const board_t* board, int square, int colour) {
    assert(square_is_ok(square));
    const int32_t file = square & 15;
    const int32_t rank = square_relative_row(square, colour);
    const bool left = file != 4, right = file != 11;
    // The king's own file counts double. At the board's edge the missing neighbour is left out
    // rather than charged, so a king on the a-file or h-file is judged on two files.
    int32_t shelter = 2 * shelter_file(board, file, rank, colour);
    if (left) shelter += shelter_file(board, file - 1, rank, colour);
    if (right) shelter += shelter_file(board, file + 1, rank, colour);
    // Must come before the storm terms, as it replaces a shelter of 0 and not a total of 0.
    if (shelter == 0) shelter = shelter_perfect;
    shelter += storm_file(board, file, colour);
    if (left) shelter += storm_file(board, file - 1, colour);
    if (right) shelter += storm_file(board, file + 1, colour);
    return shelter;
}

namespace {

// An enemy piece bears on the squares around the king. The zone lists keep at
// most two displacements per square difference, chosen by the board edges met
// first while they were built, so beside the king they can name only lines
// that leave the board on one side and not on the mirrored one: a slider
// standing next to the king always reaches the king's neighbours, so it counts
// directly and the lists are only asked for pieces further away.
inline bool king_zone_attacker(const board_t* board, int32_t king, int32_t from, int32_t piece) {
    const int32_t type = attack_piece_type[piece];
    if (type < 0) return false;
    // The lists are indexed by king minus piece, the way from the piece to the king, and hold
    // displacements to be added to the piece's own square. An empty list means that this kind of
    // piece bears on nothing near the king from there.
    const int32_t* zone = attack_zone_steps[type][king - from + delta_offset];
    if (*zone == 0) return false;
    // Type 0 does not slide: each displacement is one jump, so it is enough that the jump ends on
    // the board. What stands on that cell does not matter.
    if (type == 0) {
        for (; *zone != 0; zone++) {
            if (square_is_ok(from + *zone)) return true;
        }
        return false;
    }
    if (vector_king_distance[king - from + delta_offset] == 1) return true;
    for (; *zone != 0; zone++) {
        // For the other types the displacement serves only to pick a direction; the cells along it
        // are then walked one by one so that blockers count.
        const int32_t step = attack_line_step[*zone + delta_offset];
        int32_t square = from + step;
        while (true) {
            // Tested before the blocker test, so an occupied cell within two steps of the king
            // still counts as reached. Further out, the first man on the line ends it, and so does
            // the board's edge.
            if (square_is_ok(square) && vector_king_distance[king - square + delta_offset] <= 2)
                return true;
            if (board->content[square] != content_empty) break;
            square += step;
        }
    }
    return false;
}

}  // namespace

// Sums a danger value for each king and adds the difference to the opening sum; the endgame sum is
// left alone. A side without side_king_safety keeps danger 0, which makes the other side's danger
// count in full.
void eval_king(const board_t* board, const material_summary_t* material, int* opening,
               int* endgame) {
    (void)endgame;
    int32_t danger[2] = {0, 0};
    static constexpr int32_t king_side_right[2] = {castle_white_king_side, castle_black_king_side};
    static constexpr int32_t queen_side_right[2] = {castle_white_queen_side,
                                                    castle_black_queen_side};
    static constexpr int32_t king_side_square[2] = {square_g1, square_g8};
    static constexpr int32_t queen_side_square[2] = {square_b1, square_b8};

    for (int32_t colour = 0; colour < 2; colour++) {
        if ((material->side_flags[colour] & side_king_safety) == 0) continue;
        const int32_t king = board->piece_list[colour][0];

        // Shelter and storm, judged also where castling could still take the king.
        const int32_t now = shelter_square(board, king, colour);
        // Starting from the present square means best can only fall, so a poor castling square
        // does no harm. With 40 now and 10 after castling the value is (40 + 10) / 2 = 25: half of
        // the prospect counts, since the king has not moved yet.
        int32_t best = now;
        if ((board->castle_rights & king_side_right[colour]) != 0) {
            const int32_t castled = shelter_square(board, king_side_square[colour], colour);
            if (castled < best) best = castled;
        }
        if ((board->castle_rights & queen_side_right[colour]) != 0) {
            const int32_t castled = shelter_square(board, queen_side_square[colour], colour);
            if (castled < best) best = castled;
        }
        int32_t value = (now + best) / 2;
        const int32_t file = king & 15;
        // The storm on the king's present files is added at full weight here, on top of the share
        // that shelter_square() has put into now and best.
        value += storm_file(board, file, colour);
        if (file != 4) value += storm_file(board, file - 1, colour);
        if (file != 11) value += storm_file(board, file + 1, colour);

        // Enemy pieces bearing on the king's zone.
        int32_t attackers = 0;
        int32_t weight = 0;
        // Starts after the enemy king, which is not counted as an attacker.
        for (const int32_t* list = board->piece_list[colour ^ 1] + 1; *list != 0; list++) {
            const int32_t piece = board->content[*list];
            if (king_zone_attacker(board, king, *list, piece)) {
                attackers++;
                weight += attacker_value[piece];
            }
        }
        // A queen and a knight give 20 * (4 + 1) * 128 / 256 = 50; with a rook added it is 20 * 7
        // * 192 / 256 = 105. Multiplying before dividing keeps the fraction.
        value +=
            (king_attack_weight * weight * attacker_count_scale[attackers < 15 ? attackers : 15]) /
            256;
        danger[colour] = value;
    }

    *opening += danger[1] - danger[0];
}

// ---------------------------------------------------------------------------
// Endgame draw rules
// ---------------------------------------------------------------------------

namespace {

// Normalised squares (the pawn side moving up, its pawn on files a-d).
constexpr int32_t norm_a7 = square_a7, norm_a8 = square_a8, norm_b7 = square_b7,
                  norm_b8 = square_b8;
constexpr int32_t norm_c7 = square_c7, norm_c8 = square_c8, norm_d7 = square_d7,
                  norm_d8 = square_d8;
constexpr int32_t norm_e7 = square_e7, norm_e8 = square_e8, norm_g7 = square_g7,
                  norm_h7 = square_h7;
constexpr int32_t column_a = 4, column_b = 5, column_d = 7, column_h = 11;

// Valid only for lists that draw_init_list() has turned round, where the pawn moves up the board
// whatever its real colour.
inline int32_t promotion_square(int32_t square) {
    return promotion_rank_base[0] | (square & 15);
}

// A queen's code contains the bishop bit together with another one, so testing the bishop bit
// alone would take queens for bishops.
inline bool bishop_is_piece(int32_t piece) {
    return (piece & queen_bits) == bishop_bit;
}

// Does a colour's bishop stand on a square of the given square colour?
inline bool has_bishop_on(const board_t* board, int32_t colour, int32_t wanted) {
    for (const int32_t* list = board->piece_list[colour] + 1; *list != 0; list++) {
        if (bishop_is_piece(board->content[*list]) && square_colour(*list) == wanted) return true;
    }
    return false;
}

// The lone bishop reaches the pawn's path (its own king the only blocker).
bool bishop_stops_pawn(int32_t pawn, int32_t bishop_king, int32_t bishop) {
    // Tries each cell from the one ahead of the pawn up to promotion, and one reachable cell is
    // enough. Only the bishop's own king can cut the line; the pawn's king and any other man are
    // ignored.
    for (int32_t square = pawn + 16; square <= promotion_square(pawn); square += 16) {
        if (square == bishop) return true;
        const int32_t delta = square - bishop + delta_offset;
        if ((attack_piece_mask[delta] & bishop_bit) == 0) continue;
        const int32_t step = attack_any_step[delta];
        // The mask has already shown that the cell lies on a line from the bishop, so the walk
        // ends there at the latest and needs no edge test.
        int32_t walk = bishop + step;
        while (walk != square && walk != bishop_king) walk += step;
        if (walk == square) return true;
    }
    return false;
}

inline bool queen_on_column(int32_t queen, int32_t column) {
    return (queen & 15) == column;
}

// List [K, P, Kq, Q]: the rook and bishop pawns on the seventh rank that a
// queen cannot stop in time.
bool queen_against_pawn_draw(const int* list, int32_t turn) {
    // turn is 0 when the pawn's side is to move and 1 when the queen's side is. The placement of
    // king and pawn picks a threshold, and the ending is called drawn when the queen's king is
    // more than that many steps from the promotion square.
    const int32_t king = list[0], pawn = list[1], queen_king = list[2], queen = list[3];
    const int32_t reach = distance(queen_king, promotion_square(pawn));
    const bool queen_to_move = turn == 1;
    int32_t threshold;
    if (pawn == norm_a7) {
        if (king == norm_b7 || king == norm_b8) {
            // With the queen to move, her king may come one step nearer first, so it has to be at
            // distance 5 or more for a draw instead of 4.
            threshold = turn == 0 ? 3 : 4;
        } else if (king == norm_c7 || king == norm_c8) {
            if (queen == norm_a8) return false;
            if (queen_to_move && !queen_on_column(queen, column_b)) return false;
            threshold = 4;
        } else if (king == norm_a8) {
            if (queen_to_move && !queen_on_column(queen, column_b)) return false;
            threshold = 4;
        } else {
            return false;
        }
    } else if (pawn == norm_c7) {
        // True when the pawn stands between queen and king, with the king on the very next cell of
        // that line: the step from queen to pawn equals the step from pawn to king. With the pawn
        // on c7 and the king on b7, a queen on e7 makes it true.
        const bool behind = king - pawn == attack_line_step[pawn - queen + delta_offset];
        if (king == norm_a7 || king == norm_a8) {
            if (queen == norm_c8) return false;
            if (queen_to_move && !queen_on_column(queen, column_b)) return false;
            threshold = 3;
        } else if (king == norm_b7 || king == norm_b8) {
            // The king behind its pawn raises the limit by one and the move for the pawn's side
            // lowers it by one. For a king on b7 that gives 2 at best and 4 at worst, so the
            // queen's king must be at least 3 or 5 steps away.
            threshold = 3 + (behind ? 1 : 0) - (turn == 0 ? 1 : 0);
        } else if (king == norm_c8) {
            threshold = turn == 0 ? 4 : 5;
        } else if (king == norm_d7 || king == norm_d8) {
            threshold = 4 + (behind ? 1 : 0) - (turn == 0 ? 1 : 0);
        } else if (king == norm_e7 || king == norm_e8) {
            if (queen == norm_c8) return false;
            if (queen_to_move && !queen_on_column(queen, column_d)) return false;
            threshold = 4;
        } else {
            return false;
        }
    } else {
        return false;
    }
    return reach > threshold;
}

// Men of each ending that the list tests read, kings included.
constexpr int32_t men_in_ending(int32_t code) {
    switch (code) {
        case ending_kqkp:
        case ending_kpkq:
        case ending_krkp:
        case ending_kpkr:
        case ending_kbkp:
        case ending_kpkb:
        case ending_knkp:
        case ending_kpkn:
        case ending_knpk:
        case ending_kknp:
            return 4;
        case ending_krpkr:
        case ending_krkrp:
        case ending_kbpkb:
        case ending_kbkbp:
            return 5;
        default:
            // An ending code not listed yields 0, which makes eval_draw() stop before it builds a
            // list.
            return 0;
    }
}

}  // namespace

// Writes pieces then pawns of the given colour, followed by the other side's, each king first
// among its pieces. Rook and pawn against rook thus becomes king, rook, pawn, king, rook, and the
// tests read these positions by fixed index.
void draw_init_list(int list[draw_list_size], const board_t* board, int colour) {
    assert(colour == 0 || colour == 1);
    int32_t count = 0;
    // One entry is held back for the closing zero, so a board with too many men is cut short
    // rather than written past the end.
    const int32_t limit = draw_list_size - 1;
    const int32_t* sources[4] = {board->piece_list[colour], board->pawn_list[colour],
                                 board->piece_list[colour ^ 1], board->pawn_list[colour ^ 1]};
    for (const int32_t* source : sources) {
        for (; *source != 0 && count < limit; source++) list[count++] = *source;
    }
    list[count] = 0;

    const int32_t first_pawn = board->pawn_list[colour][0];
    int32_t flip = 0;
    // Files e to h are mirrored onto d to a, and black is turned upside down. A black pawn on h2,
    // 0x5B, becomes 0x54 and then 0xA4, which is a7. Every man gets the same flip, so distances
    // and equal or unequal square colours between them are kept.
    if (first_pawn != 0 && (first_pawn & 15) >= 8) flip ^= 15;
    if (colour == colour_black) flip ^= 240;
    if (flip != 0) {
        for (int32_t i = 0; i < count; i++) list[i] ^= flip;
    }
}

// Counts the moves the pawn's side needs to promote with its king's help and calls the ending
// drawn when the rook's king is further away than that. The pawn's king must be near its pawn, or
// the count would not hold.
bool draw_kpkr(const int* list, int turn) {
    const int32_t king = list[0], pawn = list[1], rook_king = list[2], rook = list[3];
    const int32_t promotion = promotion_square(pawn);
    const int32_t gap = distance(king, pawn);
    if (gap == 2 && std::abs((king >> 4) - (pawn >> 4)) <= 1) {
        // Diagonally apart, the rook side to move cuts the king off between them.
        if (turn == 1 && (rook & 15) != ((king & 15) + (pawn & 15)) / 2) return false;
    } else if (gap != 1) {
        return false;
    }
    // King on c7, pawn on b6, rook on h5, pawn's side to move: the distances to b8 are 1 and 2,
    // the rook takes one off and the move another, leaving 1. The rook's king must then be at
    // least 2 steps from b8.
    int32_t moves = distance(king, promotion) + distance(pawn, promotion);
    // A king on the promotion square, or right in front of its pawn, must spend a move to step
    // aside. In front of a pawn on the a-file it has too little room, and no draw is claimed.
    if (king == promotion) moves++;
    if (king == pawn + 16) {
        if ((pawn & 15) == column_a) return false;
        moves++;
    }
    if ((rook & 15) != (pawn & 15) && (rook >> 4) != row_last) moves--;
    if (turn == 0) moves--;
    return moves < distance(rook_king, promotion);
}

bool draw_kpkn(const int* list) {
    const int32_t pawn = list[1], knight = list[3];
    int32_t last = promotion_square(pawn);
    // The corner cell of a rook pawn is left out, so covering only that cell does not count as
    // stopping it. With the pawn already on a7 the loop has nothing to visit and the answer is no.
    if ((pawn & 15) == column_a) last -= 16;
    for (int32_t square = pawn + 16; square <= last; square += 16) {
        if (square == knight) return true;
        if ((attack_piece_mask[square - knight + delta_offset] & knight_bit) != 0) return true;
    }
    return false;
}

// Tests three placements in order, with the list as king, rook, pawn, defending king, defending
// rook. The first test returns either way, so a king on the promotion square is judged by its
// rook's file alone.
bool draw_krpkr(const int* list) {
    const int32_t king = list[0], rook = list[1], pawn = list[2], defender = list[3],
                  defender_rook = list[4];
    const int32_t promotion = promotion_square(pawn);
    // After normalising, the pawn is on files a to d, so a higher file means that the rook has the
    // wider side of the board to check from.
    if (defender == promotion) return (defender_rook & 15) > (pawn & 15);
    if ((defender & 15) == (pawn & 15) && (defender >> 4) > (pawn >> 4)) return true;
    if (rook == promotion && (pawn >> 4) == row_seventh &&
        (defender == norm_g7 || defender == norm_h7) && (defender_rook & 15) == (pawn & 15)) {
        // Row 6 is the third rank. A defending rook that low behind the pawn only needs the
        // attacking king not to touch the pawn; closer up, the king must be at least three steps
        // away.
        if ((defender_rook >> 4) <= 6) return distance(king, pawn) > 1;
        return distance(king, pawn) > 2;
    }
    return false;
}

// Only ever sets scale entries to 0. The loop treats each colour as the side with pawns and stops
// just that side from winning; the tests by ending code further down zero both sides, on which
// eval() returns 0 at once.
void eval_draw(const board_t* board, const material_summary_t* material,
               const pawn_summary_t* pawns, int scale[2]) {
    for (int32_t colour = 0; colour < 2; colour++) {
        const int32_t enemy = colour ^ 1;
        const int32_t enemy_king = board->piece_list[enemy][0];
        const int32_t flags = material->side_flags[colour];
        const int32_t lone = pawns->lone_file_pawn[colour];

        // A rook pawn with the wrong bishop, the defending king in the corner.
        if ((flags & side_bishops_pawns) != 0 && lone != 0 &&
            ((lone & 15) == column_a || (lone & 15) == column_h)) {
            const int32_t promotion = promotion_rank_base[colour] | (lone & 15);
            // Distance 1 includes every cell around the corner, so the defending king need not
            // stand in it yet. A bishop on the promotion square's colour could drive it out, so
            // having one rules the draw out.
            if (distance(enemy_king, promotion) <= 1 &&
                !has_bishop_on(board, colour, square_colour(promotion))) {
                scale[colour] = 0;
            }
        }
        // Pawns on one file, the defending king in front on a square the bishop cannot attack.
        if ((flags & side_single_bishop) != 0 && lone != 0 && (enemy_king & 15) == (lone & 15) &&
            square_relative_row(enemy_king, colour) > (lone >> 4) &&
            !has_bishop_on(board, colour, square_colour(enemy_king))) {
            scale[colour] = 0;
        }
        // Knight and pawn with the defending king in front of an unadvanced pawn.
        if ((flags & side_knight_pawn) != 0) {
            const int32_t pawn = board->pawn_list[colour][0];
            if (pawn != 0 && (enemy_king & 15) == (pawn & 15) &&
                square_relative_row(enemy_king, colour) > square_relative_row(pawn, colour) &&
                square_relative_row(pawn, colour) <= 9) {
                scale[colour] = 0;
            }
        }
    }

    const int32_t code = material->ending_code;
    const int32_t men = men_in_ending(code);
    // The tests read fixed list entries: the board must have exactly the men
    // of the ending, whatever the summary claims.
    if (men == 0 || board->men_count != men) return;

    int32_t pawn_side;
    switch (code) {
        case ending_kpkq:
        case ending_kpkr:
        case ending_kpkb:
        case ending_kpkn:
        case ending_knpk:
        case ending_krpkr:
        case ending_kbpkb:
            pawn_side = colour_white;
            break;
        default:
            pawn_side = colour_black;
            break;
    }
    // Matching the number of men does not prove which men they are. draw_init_list() and the tests
    // need one pawn on the side named here, as they read it at a fixed index.
    if (board->pawn_list_len[pawn_side] != 1) return;
    // Turned from colour into role, because the tests see only the pawn's side and the other side.
    const int32_t turn = board->side_to_move == pawn_side ? 0 : 1;
    int list[draw_list_size];
    draw_init_list(list, board, pawn_side);

    bool draw = false;
    switch (code) {
        case ending_kqkp:
        case ending_kpkq:
            draw = queen_against_pawn_draw(list, turn);
            break;
        case ending_krkp:
        case ending_kpkr:
            draw = draw_kpkr(list, turn);
            break;
        case ending_kbkp:
        case ending_kpkb:
            draw = bishop_stops_pawn(list[1], list[2], list[3]);
            break;
        case ending_knkp:
        case ending_kpkn:
            draw = draw_kpkn(list);
            break;
        case ending_knpk:
        case ending_kknp:
            // The list is king, knight, pawn, king, so this is a pawn on a7 with the defending
            // king next to a8 or on it.
            draw = list[2] == norm_a7 && distance(list[3], norm_a8) <= 1;
            break;
        case ending_krpkr:
        case ending_krkrp:
            draw = draw_krpkr(list);
            break;
        case ending_kbpkb:
        case ending_kbkbp:
            // The defender's bishop can only stop the pawn for good if the attacking bishop cannot
            // contest its squares, hence the test for unlike colours. Mirroring the list may swap
            // both colours but not whether they differ.
            draw = square_colour(list[1]) != square_colour(list[4]) &&
                   bishop_stops_pawn(list[2], list[3], list[4]);
            break;
        default:
            break;
    }
    if (draw) {
        scale[colour_white] = 0;
        scale[colour_black] = 0;
    }
}

// ---------------------------------------------------------------------------
// Passed pawns
// ---------------------------------------------------------------------------

bool passer_is_unstoppable(const board_t* board, int colour, int square) {
    const int32_t enemy = colour ^ 1;
    const int32_t file = square & 15;
    const int32_t row = square_relative_row(square, colour);
    const int32_t promotion = promotion_rank_base[colour] | file;
    const int32_t own_king = board->piece_list[colour][0];
    const int32_t enemy_king = board->piece_list[enemy][0];

    // Race: nothing of ours ahead on the file, and the enemy king too slow.
    bool path_clear = true;
    // Includes the own king at index 0, which would also be in the pawn's way. Enemy pieces are
    // not looked at, so the answer counts only against a bare king, which eval_passer() checks
    // before calling.
    for (const int32_t* list = board->piece_list[colour]; *list != 0; list++) {
        if ((*list & 15) == file && square_relative_row(*list, colour) > row) {
            path_clear = false;
            break;
        }
    }
    if (path_clear) {
        // A pawn on its second rank can take two steps at once, so it is counted from the third
        // rank, 5 moves away like a pawn standing there.
        const int32_t start = row == row_second ? square + pawn_step_by_colour[colour] : square;
        int32_t moves = distance(start, promotion);
        // The defender moving first is worth one step of the race. A pawn on the fifth rank is 3
        // moves away: the enemy king must be 4 or more steps off if the pawn moves first, and 5 or
        // more if the king does.
        if (board->side_to_move == enemy) moves++;
        if (moves < distance(enemy_king, promotion)) return true;
    }

    // Escort: the own king holds the promotion square next to its pawn.
    if (distance(own_king, promotion) <= 1 && distance(own_king, square) <= 1) {
        // A king on the same edge file stands in front of its own pawn and can be kept there. On
        // other files it has cells on both sides to step to, so the escort holds.
        const bool rook_file = file == column_a || file == column_h;
        if (!(rook_file && (own_king & 15) == file)) return true;
    }
    return false;
}

// Scores the foremost pawn of each file marked in passer_files. A pawn's rank sets the weight; its
// freedom to advance and the distances of both kings to the next cell set the amount that is
// weighted.
void eval_passer(const board_t* board, const pawn_summary_t* pawns, int* opening, int* endgame) {
    int op[2] = {0, 0};
    int eg[2] = {0, 0};
    for (int32_t colour = 0; colour < 2; colour++) {
        const int32_t enemy = colour ^ 1;
        const int32_t own_king = board->piece_list[colour][0];
        const int32_t enemy_king = board->piece_list[enemy][0];
        const bool lone_enemy_king = board->piece_list_len[enemy] <= 1;
        // Clears the lowest set bit on each turn, so each marked file is visited once.
        // lowest_rank_of serves here as a plain lowest-bit lookup on a mask of files.
        for (int32_t files = pawns->passer_files[colour]; files != 0; files &= files - 1) {
            const int32_t file = lowest_rank_of[files];
            const int32_t row = highest_rank_of[board->pawn_rank_bits[colour][file]];
            // pawn_rank_bits hold rows from the pawn's own side, so Black's must be flipped back
            // to a board square: row 9 on the a-file is 0x94 and becomes 0x64, which is a3.
            const int32_t square = ((row << 4) | file) ^ (rank_flip_by_colour[colour] << 4);
            const int32_t ahead = square + pawn_step_by_colour[colour];
            const int32_t weight = passer_rank_weight[row];

            op[colour] += passer_opening_base + (passer_opening_weight * weight + 128) / 256;

            int32_t base;
            if (lone_enemy_king && passer_is_unstoppable(board, colour, square)) {
                base = passer_unstoppable;
            } else if (board->content[ahead] != content_empty) {
                base = passer_blocked;
            } else {
                // An empty cell ahead is not enough: if the exchange after the step loses
                // material, the pawn is rated as blocked.
                base =
                    see_move(move_make(square, ahead), board) >= 0 ? passer_free : passer_blocked;
            }
            // Distances are taken to the cell ahead, not to the pawn. An enemy king far from it
            // raises the value and an own king far from it lowers it, before the rank weight is
            // applied.
            base += passer_enemy_king_weight * distance(ahead, enemy_king) -
                    passer_own_king_weight * distance(ahead, own_king);
            eg[colour] += passer_endgame_base + (weight * base + 128) / 256;
        }
    }
    *opening += op[0] - op[1];
    *endgame += eg[0] - eg[1];
}

// ---------------------------------------------------------------------------
// The evaluation
// ---------------------------------------------------------------------------

namespace {

// Phase 0 gives the opening value and game_phase_max the endgame value. A quarter of the way
// along, 40 and 80 blend to (3 * 40 + 80) / 4 = 50. Phase must lie within that range, or one share
// turns negative.
inline int32_t blend(int32_t opening, int32_t endgame, int32_t phase) {
    return ((game_phase_max - phase) * opening + phase * endgame) / game_phase_max;
}

}  // namespace

// Returns the score as seen by the side to move. Inside the window it is the full evaluation; well
// outside it may be an estimate without the piece and king terms and without scaling, so the value
// depends on alpha and beta.
int eval(board_t* board, int alpha, int beta, int thread) {
    material_summary_t material;
    material_get_info(&material, board, thread);
    pawn_summary_t pawn_summary;
    pawn_get_info(&pawn_summary, board, thread);
    const pawn_summary_t* pawns = &pawn_summary;

    int opening = material.opening_score + board->pst_opening + pawns->opening_score;
    int endgame = material.endgame_score + board->pst_endgame + pawns->endgame_score;

    // Draw rules: the side that cannot win keeps no part of its score.
    int scale[2] = {material.scale_factor[0], material.scale_factor[1]};
    eval_draw(board, &material, pawns, scale);
    if (scale[0] > material.scale_factor[0]) scale[0] = material.scale_factor[0];
    if (scale[1] > material.scale_factor[1]) scale[1] = material.scale_factor[1];
    // Comes before any further term is computed, as neither side's advantage could survive the
    // scaling.
    if (scale[0] == 0 && scale[1] == 0) return 0;

    const bool white_to_move = board->side_to_move == colour_white;
    // The bonus is signed for White's view here, since both sums keep that view until the return.
    opening += white_to_move ? tempo_bonus_opening : -tempo_bonus_opening;
    endgame += white_to_move ? tempo_bonus_endgame : -tempo_bonus_endgame;

    eval_pattern(board, &opening, &endgame);
    eval_passer(board, pawns, &opening, &endgame);

    // Lazy exit: with enough pieces left the costly terms rarely swing the
    // score back into a window it misses by the margin.
    if (board->piece_list_len[0] > 3 && board->piece_list_len[1] > 3) {
        int32_t estimate = blend(opening, endgame, material.game_phase);
        if (!white_to_move) estimate = -estimate;
        // The window belongs to the side to move, so the estimate is turned round before the
        // comparison. The list lengths tested above include the king, so this needs at least three
        // other pieces on each side.
        if (estimate - early_exit_margin >= beta || estimate + early_exit_margin <= alpha)
            return estimate;
    }

    eval_piece(board, &material, pawns, &opening, &endgame);
    eval_king(board, &material, &opening, &endgame);

    int32_t score = blend(opening, endgame, material.game_phase);

    // Bishops of opposite colours halve what is left of a full advantage.
    if ((material.ending_flags & ending_opposite_bishops) != 0 &&
        square_colour(board->piece_list[0][1]) != square_colour(board->piece_list[1][1])) {
        // Only an untouched factor is halved; one already lowered by the material data or set to 0
        // by a draw rule stays as it is.
        if (scale[0] == scale_one) scale[0] = scale_one / 2;
        if (scale[1] == scale_one) scale[1] = scale_one / 2;
    }
    // The factor of the side that is ahead applies, White's for a positive score and Black's for a
    // negative one. With scale[0] at 0, a score of 150 becomes 0, but -150 still counts in full if
    // Black's factor is scale_one.
    if (score > 0) {
        score = score * scale[0] / scale_one;
    } else if (score < 0) {
        score = score * scale[1] / scale_one;
    }
    // Bounds the result on both sides after scaling, so that large sums of terms cannot pass
    // score_mate_edge.
    if (score > score_mate_edge) score = score_mate_edge;
    if (score < -score_mate_edge) score = -score_mate_edge;
    return white_to_move ? score : -score;
}
