/*
 * Computes the value of each kind of piece on each square, for the opening and the endgame, and
 * stores it for pst_value to read. pst_init adds weighted file and rank profiles into a wide local
 * table for the even kinds, derives each odd kind from the even one before it by flipping the
 * ranks and the sign, then narrows the result into the shared array. That array holds zeros until
 * pst_init has run, so the call must come before the first lookup.
 */
#include "pst.h"

int16_t piece_square_table[12][64][2];

// Profiles by file or by rank (0..7).
static constexpr int32_t pst_profile_pawn[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static constexpr int32_t pst_profile_knight[8] = {-4, -2, 0, 1, 1, 0, -2, -4};
// Lopsided, unlike the centre profile: it peaks at rank index 5 and so favours advanced knights.
static constexpr int32_t pst_profile_knight_rank[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
static constexpr int32_t pst_profile_bishop[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static constexpr int32_t pst_profile_rook[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
static constexpr int32_t pst_profile_queen[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static constexpr int32_t pst_profile_king_end[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static constexpr int32_t pst_profile_king_file[8] = {3, 4, 2, 0, 0, 2, 4, 3};
static constexpr int32_t pst_profile_king_rank[8] = {1, 0, -2, -3, -4, -5, -6, -7};

// Weights of the profiles.
constexpr int32_t pst_pawn_file_weight = 5;
constexpr int32_t pst_knight_centre_weight = 5;
constexpr int32_t pst_knight_rank_weight = 5;
constexpr int32_t pst_knight_back_corner = -100;
constexpr int32_t pst_bishop_opening_weight = 2;
constexpr int32_t pst_bishop_endgame_weight = 3;
constexpr int32_t pst_bishop_back_rank = -10;
constexpr int32_t pst_bishop_long_diagonal = 4;
constexpr int32_t pst_rook_file_weight = 3;
constexpr int32_t pst_queen_endgame_weight = 4;
constexpr int32_t pst_queen_back_rank = -5;
constexpr int32_t pst_king_endgame_weight = 12;
constexpr int32_t pst_king_file_weight = 10;
constexpr int32_t pst_king_rank_weight = 10;

void pst_init() {
    // Zeroed on each call because the terms below only add: a repeated call, as after "setoption",
    // gives the same values instead of doubling them. Entries without a term, such as the pawn's
    // and rook's endgame values, stay 0.
    int32_t table[12][64][2] = {};
    for (int32_t sq64 = 0; sq64 < 64; sq64++) {
        const int32_t file = sq64 & 7, rank = sq64 >> 3;
        int32_t* pawn = table[0][sq64];
        int32_t* knight = table[2][sq64];
        int32_t* bishop = table[4][sq64];
        int32_t* rook = table[6][sq64];
        int32_t* queen = table[8][sq64];
        int32_t* king = table[10][sq64];

        pawn[phase_opening] += pst_pawn_file_weight * pst_profile_pawn[file];

        const int32_t knight_centre = pst_knight_centre_weight * pst_profile_knight[file] +
                                      pst_knight_centre_weight * pst_profile_knight[rank];
        knight[phase_opening] += knight_centre;
        knight[phase_endgame] += knight_centre;
        knight[phase_opening] += pst_knight_rank_weight * pst_profile_knight_rank[rank];
        // These are the corners of rank index 7. The opening value there is -40 + 5 - 100 = -135.
        if (sq64 == 56 || sq64 == 63) knight[phase_opening] += pst_knight_back_corner;

        bishop[phase_opening] += pst_bishop_opening_weight * pst_profile_bishop[file] +
                                 pst_bishop_opening_weight * pst_profile_bishop[rank];
        bishop[phase_endgame] += pst_bishop_endgame_weight * pst_profile_bishop[file] +
                                 pst_bishop_endgame_weight * pst_profile_bishop[rank];
        if (rank == 0) bishop[phase_opening] += pst_bishop_back_rank;
        // Adds to the back rank term: square 0 gets -12 - 10 + 4 = -18.
        if (file == rank || file + rank == 7) bishop[phase_opening] += pst_bishop_long_diagonal;

        rook[phase_opening] += pst_rook_file_weight * pst_profile_rook[file];

        queen[phase_endgame] += pst_queen_endgame_weight * pst_profile_queen[file] +
                                pst_queen_endgame_weight * pst_profile_queen[rank];
        if (rank == 0) queen[phase_opening] += pst_queen_back_rank;

        king[phase_endgame] += pst_king_endgame_weight * pst_profile_king_end[rank] +
                               pst_king_endgame_weight * pst_profile_king_end[file];
        king[phase_opening] += pst_king_file_weight * pst_profile_king_file[file];
        king[phase_opening] += pst_king_rank_weight * pst_profile_king_rank[rank];
    }
    // Xor with 56 flips the rank and keeps the file: king square 62 reads square 6, whose opening
    // value is 40 + 10 = 50, and stores -50.
    for (int32_t kind = 0; kind < 12; kind += 2) {
        for (int32_t sq64 = 0; sq64 < 64; sq64++) {
            for (int32_t phase = 0; phase < 2; phase++) {
                table[kind + 1][sq64][phase] = -table[kind][sq64 ^ 56][phase];
            }
        }
    }
    // The cast would wrap silently; the present weights reach at most 135 in magnitude.
    for (int32_t kind = 0; kind < 12; kind++) {
        for (int32_t sq64 = 0; sq64 < 64; sq64++) {
            for (int32_t phase = 0; phase < 2; phase++) {
                piece_square_table[kind][sq64][phase] =
                    static_cast<int16_t>(table[kind][sq64][phase]);
            }
        }
    }
}
