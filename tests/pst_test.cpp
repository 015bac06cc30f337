// Piece-square values that pin the build's formulas.
#include "pst.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board.h"
#include "fen.h"
#include "piece.h"
#include "square.h"
#include "test_support.h"

namespace {

// Scores are signed from White's side, so mirrored men carry opposite signs: a white knight on g1
// is worth -40 and -30, a black one on g8 40 and 30.
struct pst_case_t {
    int32_t kind;
    int32_t square;
    int32_t opening;
    int32_t endgame;
};

class Pst : public ::testing::Test {
   protected:
    void SetUp() override { test_tables_init(); }
};

TEST_F(Pst, WorkedValues) {
    const pst_case_t cases[] = {
        {kind_white_pawn, square_e2, 5, 0},        {kind_white_pawn, square_d4, 5, 0},
        {kind_black_pawn, square_e7, -5, 0},       {kind_white_pawn, square_a2, -15, 0},
        {kind_white_knight, square_e4, 15, 10},    {kind_white_knight, square_g1, -40, -30},
        {kind_white_knight, square_a8, -135, -40}, {kind_black_knight, square_g8, 40, 30},
        {kind_white_bishop, square_a1, -18, -18},  {kind_white_bishop, square_c1, -16, -9},
        {kind_white_bishop, square_d4, 8, 6},      {kind_white_rook, square_d1, 3, 0},
        {kind_white_queen, square_d1, -5, -8},     {kind_white_queen, square_e4, 0, 8},
        {kind_white_king, square_g1, 50, -48},     {kind_white_king, square_e1, 10, -24},
        {kind_white_king, square_e4, -30, 24},     {kind_black_king, square_e8, -10, 24},
    };
    for (const pst_case_t& c : cases) {
        // The cases name board squares while pst_value takes the 64-square numbering, so each
        // square is converted first.
        const int32_t sq64 = sq64_by_square[c.square];
        EXPECT_EQ(pst_value(c.kind, sq64, phase_opening), c.opening) << c.kind << " " << sq64;
        EXPECT_EQ(pst_value(c.kind, sq64, phase_endgame), c.endgame) << c.kind << " " << sq64;
    }
}

TEST_F(Pst, StartPositionSumsCancel) {
    board_t board;
    board_from_fen(&board, start_position_fen);
    int32_t opening = 0, endgame = 0;
    // Both lists end at a 0 entry. Only White's men are walked, so the sums are one side's half
    // and not the balance of the board.
    for (const int32_t* list : {board.piece_list[colour_white], board.pawn_list[colour_white]}) {
        for (; *list != 0; list++) {
            const int32_t kind = kind12_by_piece[board.content[*list]];
            opening += pst_value(kind, sq64_by_square[*list], phase_opening);
            endgame += pst_value(kind, sq64_by_square[*list], phase_endgame);
        }
    }
    // White's men alone give -149 and -110. The mirrored black men give 149 and 110, which is why
    // the totals kept on the board are both 0.
    EXPECT_EQ(opening, -149);
    EXPECT_EQ(endgame, -110);
    EXPECT_EQ(board.pst_opening, 0);
    EXPECT_EQ(board.pst_endgame, 0);
}

TEST_F(Pst, RebuildGivesTheSameTable) {
    static int16_t first[12][64][2];
    std::memcpy(first, piece_square_table, sizeof(first));
    // One entry is spoiled first, because a pst_init that wrote nothing would otherwise pass as
    // well.
    piece_square_table[3][10][1] = 999;
    pst_init();
    EXPECT_EQ(std::memcmp(first, piece_square_table, sizeof(first)), 0);
}

}  // namespace
