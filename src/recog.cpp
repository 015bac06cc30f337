/*
 * Recognises drawn endings with at most one pawn from the material code and a few square
 * relations, without search. recog_draw lets the material flags filter out other positions, then
 * answers at once or brings the men into one frame, where the pawn moves up the board on files a
 * to d, and asks kpk_draw or kbpk_draw. A false result means only that no draw was recognised, not
 * that a side wins.
 */
#include "recog.h"

#include <cassert>

#include "material.h"
#include "piece.h"
#include "square.h"
#include "vector.h"

namespace {

// Row of the pawn side's seventh and sixth rank, and of its fifth and fourth.
constexpr int32_t row_sixth = 9, row_fifth = 8;
constexpr int32_t file_a = 4, file_c = 6;
// Files e..h are mirrored onto d..a.
constexpr int32_t file_mirror_from = 8;
// Files and rows both run from 4 to 11, one in each half of the square's byte, so xor with 15 in
// that half swaps 4 with 11.
constexpr int32_t rank_mirror = 0xF0, file_mirror = 0x0F;

// The parity of file plus row: 1 for a8, 0 for a1. Either mirror alone inverts it, so compare only
// squares of the same frame.
int32_t square_colour(int32_t square) {
    return (square ^ (square >> 4)) & 1;
}

// Puts the pawn side's men in White's frame with the pawn on files a..d.
struct normalised_t {
    int32_t pawn, own_king, other_king, bishop;
};

// The pawn alone decides the flip, and all men must share it to keep their relations. A black pawn
// on h7, 0xAB, becomes 0x5B and then 0x54, which is a2. Needs a pawn in entry 0 and, if
// with_bishop is set, a bishop in entry 1.
normalised_t normalise(const board_t* board, int32_t pawn_colour, bool with_bishop) {
    normalised_t men = {board->pawn_list[pawn_colour][0], board_king(board, pawn_colour),
                        board_king(board, pawn_colour ^ 1),
                        with_bishop ? board->piece_list[pawn_colour][1] : 0};
    int32_t flip = pawn_colour == colour_black ? rank_mirror : 0;
    if (square_column(men.pawn ^ flip) >= file_mirror_from) flip ^= file_mirror;
    men.pawn ^= flip;
    men.own_king ^= flip;
    men.other_king ^= flip;
    if (with_bishop) men.bishop ^= flip;
    return men;
}

// The rook pawn test that the KPK cases fall back on.
bool kpk_rook_pawn_draw(int32_t pawn, int32_t attacking_king, int32_t defending_king) {
    if (square_column(pawn) != file_a) return false;
    if (vector_distance(defending_king, square_a8) <= 1) return true;
    // A pawn on its second row counts one row further for its double step: against a2, a king on
    // c3 is not far enough up, one on c4 is.
    const int32_t row = square_row(pawn) + (square_row(pawn) == row_second ? 1 : 0);
    if (square_column(attacking_king) != file_a || square_column(defending_king) != file_c ||
        row >= square_row(defending_king)) {
        return false;
    }
    // A pawn on the seventh with its king behind it just queens: the king must
    // be shut in on a8.
    return square_row(pawn) != row_seventh || square_row(attacking_king) > square_row(pawn);
}

}  // namespace

bool recog_draw(const board_t* board, int thread) {
    assert(board != nullptr);
    material_summary_t material;
    material_get_info(&material, board, thread);
    if ((material.ending_flags & ending_try_recog) == 0) return false;

    switch (material.ending_code) {
        case ending_kk:
        case ending_kbk:
        case ending_kkb:
        case ending_knk:
        case ending_kkn:
            return true;
        case ending_kpk: {
            const normalised_t men = normalise(board, colour_white, false);
            return kpk_draw(men.pawn, men.own_king, men.other_king, board->side_to_move);
        }
        case ending_kkp: {
            const normalised_t men = normalise(board, colour_black, false);
            // kpk_draw takes turn 0 as the pawn side to move, hence the inverted colour here.
            return kpk_draw(men.pawn, men.own_king, men.other_king, board->side_to_move ^ 1);
        }
        case ending_kbkb:
            // With both bishops on one square colour neither side can ever be mated.
            return square_colour(board->piece_list[colour_white][1]) ==
                   square_colour(board->piece_list[colour_black][1]);
        case ending_kbpk: {
            const normalised_t men = normalise(board, colour_white, true);
            return kbpk_draw(men.pawn, men.bishop, men.other_king);
        }
        case ending_kkbp: {
            const normalised_t men = normalise(board, colour_black, true);
            return kbpk_draw(men.pawn, men.bishop, men.other_king);
        }
        default:
            return false;
    }
}

bool kpk_draw(int32_t pawn, int32_t attacking_king, int32_t defending_king, int32_t turn) {
    assert(square_is_ok(pawn) && square_is_ok(attacking_king) && square_is_ok(defending_king));
    assert(square_column(pawn) <= 7 && turn >= 0 && turn <= 1);
    const int32_t row = square_row(pawn);
    // Diagonally behind only; the square straight behind the pawn does not count.
    const bool king_behind = attacking_king == pawn - 15 || attacking_king == pawn - 17;
    const bool king_beside = attacking_king == pawn - 1 || attacking_king == pawn + 1;

    // The king blocks the pawn. On the seventh row the move decides: with e7, Kd6 against Ke8, the
    // pawn side to move must give stalemate or lose the pawn, while the defender to move has to
    // step aside and let it queen.
    if (defending_king == pawn + 16) {
        if (row <= row_sixth) return true;
        if (turn == 0)
            return king_behind || kpk_rook_pawn_draw(pawn, attacking_king, defending_king);
        return !king_behind || kpk_rook_pawn_draw(pawn, attacking_king, defending_king);
    }
    if (defending_king == pawn + 32) {
        if (row <= row_fifth) return true;
        if (turn == 1) return true;
        // Here the pawn is on the sixth row and its side is to move: with the king beside it,
        // pushing to the seventh drives the defender out.
        return !king_beside || kpk_rook_pawn_draw(pawn, attacking_king, defending_king);
    }
    if (king_beside) {
        if (defending_king == attacking_king + 32 && turn == 0) return true;
        return kpk_rook_pawn_draw(pawn, attacking_king, defending_king);
    }
    // The king leads its pawn by one row. Facing the defender two rows ahead, as with e4, Ke5
    // against Ke7, the side to move must give way, so this is a draw only on the pawn side's turn.
    if (attacking_king == pawn + 15 || attacking_king == pawn + 16 || attacking_king == pawn + 17) {
        if (row <= row_fourth && defending_king == attacking_king + 32 && turn == 0) return true;
        return kpk_rook_pawn_draw(pawn, attacking_king, defending_king);
    }
    return kpk_rook_pawn_draw(pawn, attacking_king, defending_king);
}

// A rook pawn whose bishop cannot control a8 never drives the defender from that corner, so the
// attacking king's place does not matter.
bool kbpk_draw(int32_t pawn, int32_t bishop, int32_t defending_king) {
    assert(square_is_ok(pawn) && square_is_ok(bishop) && square_is_ok(defending_king));
    return square_column(pawn) == file_a && vector_distance(defending_king, square_a8) <= 1 &&
           square_colour(bishop) != square_colour(square_a8);
}
