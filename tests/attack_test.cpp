// Checkers, attack tests and the difference tables behind them.
#include "attack.h"

#include <gtest/gtest.h>

#include "board.h"
#include "fen.h"
#include "piece.h"
#include "square.h"
#include "test_support.h"

namespace {

// Expected record for one position. A step leads from the king towards a line checker: king e1 and
// rook e3 give 16. Pawns and knights have step 0, and unused entries are 0.
struct checkers_case_t {
    const char* fen;
    int32_t count;
    int32_t squares[2];
    int32_t steps[2];
};

class Attack : public ::testing::Test {
   protected:
    void SetUp() override { test_tables_init(); }
    board_t board;
};

// Squares are compared entry by entry, so the order counts too: the bishop on b4 before the knight
// on d3, the pawn on f5 before the knight on f6. The two rows with a rook on e8 show that a man of
// either colour on e4 blocks it.
TEST_F(Attack, CheckersInFindingOrder) {
    const checkers_case_t cases[] = {
        {start_position_fen, 0, {0, 0}, {0, 0}},
        {"4k3/8/8/8/8/4r3/8/4K3 w - - 0 1", 1, {square_e3, 0}, {16, 0}},
        {"4k3/8/8/8/4K3/8/2q5/8 w - - 0 1", 1, {square_c2, 0}, {-17, 0}},
        {"4k3/8/8/8/1b6/3n4/8/4K3 w - - 0 1", 2, {square_b4, square_d3}, {15, 0}},
        {"4k3/8/5n2/5p2/4K3/8/8/8 w - - 0 1", 2, {square_f5, square_f6}, {0, 0}},
        {"4k3/8/8/3p1p2/4K3/8/8/8 w - - 0 1", 2, {square_f5, square_d5}, {0, 0}},
        {"4k3/8/8/8/4P3/8/8/4K2r w - - 0 1", 1, {square_h1, 0}, {1, 0}},
        {"4r2k/8/8/8/4P3/8/8/4K3 w - - 0 1", 0, {0, 0}, {0, 0}},
        {"4r2k/8/8/8/4p3/8/8/4K3 w - - 0 1", 0, {0, 0}, {0, 0}},
        {"4k3/8/8/8/8/8/8/4R2K b - - 0 1", 1, {square_e1, 0}, {-16, 0}},
        {"8/8/8/8/8/3k4/8/4K3 b - - 0 1", 0, {0, 0}, {0, 0}},
        {"4k3/8/8/8/8/8/4p3/3K4 w - - 0 1", 1, {square_e2, 0}, {0, 0}},
        {"4k3/8/8/8/8/8/3P4/4K3 b - - 0 1", 0, {0, 0}, {0, 0}},
    };
    for (const checkers_case_t& c : cases) {
        board_from_fen(&board, c.fen);
        checkers_t checkers;
        attack_set(&checkers, &board);
        // ASSERT ends the test on a wrong count, because the lines below index the arrays with it.
        ASSERT_EQ(checkers.count, c.count) << c.fen;
        for (int32_t i = 0; i < c.count; i++) {
            EXPECT_EQ(checkers.squares[i], c.squares[i]) << c.fen << " checker " << i;
            EXPECT_EQ(checkers.steps[i], c.steps[i]) << c.fen << " checker " << i;
        }
        // With two checkers this reads index 2, so the record needs room for a closing zero after
        // its second entry.
        EXPECT_EQ(checkers.squares[c.count], 0) << c.fen;
        EXPECT_EQ(checkers.steps[c.count], 0) << c.fen;
    }
}

TEST_F(Attack, ThirdCheckerStaysOutsideTheRecord) {
    // Cannot come from a FEN; built by hand to show the record's bound.
    board_from_fen(&board, "4r2k/8/8/8/1b6/8/8/4K3 w - - 0 1");
    // The knight is appended to black's list, where content, slot, list, closing zero and length
    // must all agree. It is the third checker, beside the rook on e8 and the bishop on b4.
    board.content[square_d3] = black_knight;
    const int32_t n = board.piece_list_len[colour_black];
    board.slot[square_d3] = n;
    board.piece_list[colour_black][n] = square_d3;
    board.piece_list[colour_black][n + 1] = 0;
    board.piece_list_len[colour_black] = n + 1;
    checkers_t checkers[2];
    // The second record follows the first directly in memory, so its marker count can reveal a
    // write past the end of the first.
    checkers[1].count = 12345;
    attack_set(&checkers[0], &board);
    EXPECT_EQ(checkers[0].count, 2);
    EXPECT_EQ(checkers[0].squares[2], 0);
    EXPECT_EQ(checkers[1].count, 12345);
}

// colour is the attacking side, not the side to move: the FENs all have white to move, also where
// black's attack is asked.
struct attacked_case_t {
    const char* fen;
    int32_t square;
    int32_t colour;
    bool attacked;
};

TEST_F(Attack, IsAttacked) {
    const attacked_case_t cases[] = {
        // A slider attacks a square whatever stands on it, but not through a man.
        {"4k3/8/8/n7/8/8/8/R3K3 w - - 0 1", square_a5, colour_white, true},
        {"4k3/8/8/n7/8/P7/8/R3K3 w - - 0 1", square_a5, colour_white, false},
        {"4k3/8/8/n7/8/p7/8/R3K3 w - - 0 1", square_a5, colour_white, false},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", square_h8, colour_white, false},
        {"4k3/8/8/8/8/8/8/B3K3 w - - 0 1", square_h8, colour_white, true},
        // Kings attack their neighbours.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", square_d7, colour_black, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", square_e6, colour_black, false},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", square_f2, colour_white, true},
        // Pawns: white attack upward, black downward, never on their own file.
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", square_d5, colour_white, true},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", square_f5, colour_white, true},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", square_e5, colour_white, false},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", square_d3, colour_white, false},
        {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", square_d4, colour_black, true},
        {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", square_f4, colour_black, true},
        {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", square_d6, colour_black, false},
        {"4k3/7P/8/8/8/8/8/K7 w - - 0 1", square_g8, colour_white, true},
        {"4k3/P7/8/8/8/8/8/K7 w - - 0 1", square_h7, colour_white, false},
        // Knights jump; a knight on the h-file does not wrap to the a-file.
        {"4k3/8/8/8/8/8/8/4K2N w - - 0 1", square_g3, colour_white, true},
        {"4k3/8/8/8/8/8/8/4K2N w - - 0 1", square_f2, colour_white, true},
        {"4k3/8/8/8/8/8/8/4K2N w - - 0 1", square_a2, colour_white, false},
        {"4k3/8/8/8/8/8/8/4K2N w - - 0 1", square_b3, colour_white, false},
        {"4k3/8/8/8/8/8/8/4K2Q w - - 0 1", square_a8, colour_white, true},
    };
    for (const attacked_case_t& c : cases) {
        board_from_fen(&board, c.fen);
        EXPECT_EQ(is_attacked(&board, c.square, c.colour), c.attacked)
            << c.fen << " square " << c.square << " colour " << c.colour;
    }
}

TEST_F(Attack, DifferenceTables) {
    // Entries are indexed by a square difference plus delta_offset. 32 is two steps of 16 and -119
    // is seven of -17, so each gives its single step.
    EXPECT_EQ(attack_line_step[delta_offset + 32], 16);
    EXPECT_EQ(attack_line_step[delta_offset - 119], -17);
    // 33 is two ranks and one file, a knight's jump: it lies on no line, and attack_any_step gives
    // the whole jump.
    EXPECT_EQ(attack_line_step[delta_offset + 33], 0);
    EXPECT_EQ(attack_any_step[delta_offset + 33], 33);
    EXPECT_EQ(attack_any_step[delta_offset - 7 * 15], -15);
    EXPECT_EQ(attack_line_step[delta_offset + 8], 0);
    // The difference is target minus attacker: one rank up is a white pawn's capture, one rank
    // down a black pawn's. At 32 the king drops out, being two squares away.
    EXPECT_EQ(attack_piece_mask[delta_offset + 15], white_pawn_bit | bishop_bit | king_bit);
    EXPECT_EQ(attack_piece_mask[delta_offset - 17], black_pawn_bit | bishop_bit | king_bit);
    EXPECT_EQ(attack_piece_mask[delta_offset + 16], rook_bit | king_bit);
    EXPECT_EQ(attack_piece_mask[delta_offset + 32], rook_bit);
    EXPECT_EQ(attack_piece_mask[delta_offset - 31], knight_bit);
    EXPECT_EQ(attack_piece_mask[delta_offset], 0);
    EXPECT_EQ(attack_step_mask[attack_step_offset + 15], bishop_bit);
    EXPECT_EQ(attack_step_mask[attack_step_offset - 1], rook_bit);
    EXPECT_EQ(attack_step_mask[attack_step_offset + 2], 0);
    for (int32_t index = 0; index < delta_count; index++) {
        EXPECT_EQ(attack_piece_mask[index] & colour_bits, 0) << index;
    }
    // Pairs of piece code and expected type: 0 knight, 1 bishop, 2 rook, 3 queen, and -1 for
    // pawns, kings and empty squares. Both knights give 0, whatever their colour.
    const int32_t types[][2] = {{white_knight, 0}, {black_knight, 0},  {white_bishop, 1},
                                {black_queen, 3},  {white_rook, 2},    {white_pawn, -1},
                                {white_king, -1},  {content_empty, -1}};
    for (const auto& type : types) EXPECT_EQ(attack_piece_type[type[0]], type[1]) << type[0];
}

TEST_F(Attack, KingZoneSteps) {
    // King two ranks above a knight: a1 -> a3 offers only 33, b1 -> b3 adds 31.
    const int32_t* knight_cell = attack_zone_steps[0][32 + delta_offset];
    // 33 takes a knight from a1 to b3, beside the king on a3. From a1 the step 31 would leave the
    // board, but from b1 it reaches a3, beside a king on b3.
    EXPECT_EQ(knight_cell[0], 33);
    EXPECT_EQ(knight_cell[1], 31);
    EXPECT_EQ(knight_cell[2], 0);
    EXPECT_EQ(attack_zone_steps[0][delta_offset][0], 0);
    // A rook three files left of the king on its rank reaches the square before it.
    const int32_t* rook_cell = attack_zone_steps[2][3 + delta_offset];
    // The king is 3 files away, so a step of 2 lands next to it: from a1 to c1 with the king on
    // d1.
    EXPECT_EQ(rook_cell[0], 2);
    // Every cell is zero-terminated within two entries.
    for (int32_t type = 0; type < 4; type++) {
        // Entry 2 is zero even in a full cell such as the knight's above, so a loop that stops at
        // zero takes two steps at most.
        for (int32_t index = 0; index < 256; index++)
            EXPECT_EQ(attack_zone_steps[type][index][2], 0);
    }
}

}  // namespace
