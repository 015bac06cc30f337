// Start-up tables of squares, pieces, values, distances and rank bits, and move text.
#include <gtest/gtest.h>

#include <cstring>

#include "move.h"
#include "pawn.h"
#include "piece.h"
#include "square.h"
#include "test_support.h"
#include "value.h"
#include "vector.h"

namespace {

class Tables : public ::testing::Test {
   protected:
    void SetUp() override { test_tables_init(); }
};

TEST_F(Tables, SquaresAndSq64AreInverse) {
    int32_t off_board = 0;
    for (int32_t square = 0; square < square_count; square++) {
        if (sq64_by_square[square] < 0) {
            off_board++;
            EXPECT_FALSE(square_is_ok(square)) << square;
        } else {
            EXPECT_EQ(square_by_sq64[sq64_by_square[square]], square);
        }
    }
    EXPECT_EQ(off_board, 192);
    EXPECT_EQ(square_by_sq64[0], 68);
    EXPECT_EQ(square_by_sq64[63], 187);
    EXPECT_EQ(sq64_by_square[square_h1], 7);
    EXPECT_EQ(sq64_by_square[square_a8], 56);
}

TEST_F(Tables, EndRanksAreExactlyTheFirstAndLast) {
    for (int32_t square = 0; square < square_count; square++) {
        const bool end =
            square_is_ok(square) && (square_rank(square) == 0 || square_rank(square) == 7);
        EXPECT_EQ(square_end_rank[square], end ? 1 : 0) << square;
    }
}

TEST_F(Tables, PieceTables) {
    for (int32_t code : {content_empty, content_off_board}) {
        EXPECT_EQ(kind12_by_piece[code], -1);
        EXPECT_EQ(piece_grade[code], -1);
        EXPECT_EQ(piece_value[code], 0);
        EXPECT_EQ(piece_step_list[code], nullptr);
    }
    EXPECT_EQ(piece_value[3], -1);
    const int32_t grades[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    const int32_t values[] = {100, 100, 325, 325, 325, 325, 500, 500, 1000, 1000, 10000, 10000};
    for (int32_t kind = 0; kind < 12; kind++) {
        const int32_t piece = piece_by_kind12[kind];
        EXPECT_EQ(kind12_by_piece[piece], kind);
        EXPECT_EQ(piece_grade[piece], grades[kind]);
        EXPECT_EQ(piece_value[piece], values[kind]);
        EXPECT_EQ(piece_colour(piece), kind & 1);
        EXPECT_EQ(piece_is_pawn(piece), kind < 2);
    }
    EXPECT_EQ(piece_step_list[white_pawn], nullptr);
    EXPECT_EQ(piece_step_list[black_knight], knight_steps);
    EXPECT_EQ(piece_step_list[white_queen], queen_steps);
    EXPECT_EQ(piece_step_list[black_king], king_steps);
    EXPECT_EQ(piece_to_char(white_queen), 'Q');
    EXPECT_EQ(piece_to_char(black_bishop), 'b');
    for (int32_t queen : {white_queen, black_queen}) {
        EXPECT_TRUE(queen & bishop_bit);
        EXPECT_TRUE(queen & rook_bit);
    }
}

TEST_F(Tables, KingDistance) {
    EXPECT_EQ(vector_king_distance[delta_offset], 0);
    EXPECT_EQ(vector_king_distance[square_h8 - square_a1 + delta_offset], 7);
    EXPECT_EQ(vector_king_distance[33 + delta_offset], 2);
    EXPECT_EQ(vector_distance(square_a8, square_h1), 7);
    EXPECT_EQ(vector_distance(square_e4, square_f6), 2);
    for (int32_t k = 0; k < 14; k++) EXPECT_EQ(vector_king_distance[16 * k + 15], -1) << k;
}

TEST_F(Tables, RankBits) {
    EXPECT_EQ(rank_bit[4], 1);
    EXPECT_EQ(rank_bit[11], 128);
    for (int32_t row : {0, 3, 12, 15}) {
        EXPECT_EQ(rank_bit[row], 0);
        EXPECT_EQ(ranks_from[row], 0);
        EXPECT_EQ(ranks_upto[row], 0);
    }
    EXPECT_EQ(ranks_above[11], 0);
    EXPECT_EQ(ranks_below[4], 0);
    EXPECT_EQ(ranks_from[4], 255);
    EXPECT_EQ(ranks_upto[11], 255);
    EXPECT_EQ(ranks_below[6], 3);
    EXPECT_EQ(ranks_above[9], 0xC0);
    EXPECT_EQ(ranks_ahead1[4], 2);
    EXPECT_EQ(ranks_ahead1[11], 0);
    EXPECT_EQ(ranks_ahead2[10], 128);
    EXPECT_EQ(ranks_ahead3[5], 4 | 8 | 16);
    EXPECT_EQ(ranks_ahead3[9], 64 | 128);
    EXPECT_EQ(lowest_rank_of[0], 11);
    EXPECT_EQ(highest_rank_of[0], 4);
    EXPECT_EQ(highest_rank_of[1], 4);
    EXPECT_EQ(lowest_rank_of[0x28], 7);
    EXPECT_EQ(highest_rank_of[0x28], 9);
    EXPECT_EQ(byte_mirror[1], 128);
    EXPECT_EQ(byte_mirror[6], 96);
    EXPECT_EQ(bits_set_count[255], 8);
    EXPECT_EQ(bits_set_count[0x29], 3);
    for (int32_t bits = 0; bits < 256; bits++) EXPECT_EQ(byte_mirror[byte_mirror[bits]], bits);
}

struct move_text_case_t {
    int32_t move;
    const char* text;
};

TEST_F(Tables, MoveText) {
    const move_text_case_t cases[] = {
        {move_make(square_e2, square_e4), "e2e4"},
        {move_make(square_e8, square_g8, move_kind_castle), "e8g8"},
        {move_make(square_e7, square_e8, move_promote_queen), "e7e8q"},
        {move_make(square_b2, square_b1, move_promote_knight), "b2b1n"},
        {move_make(square_a7, square_b8, move_promote_rook), "a7b8r"},
        {move_make(square_h2, square_g1, move_promote_bishop), "h2g1b"},
        {move_make(square_d5, square_e6, move_kind_en_passant), "d5e6"},
        {null_move_code, "null"},
        {no_move, "a1a1"},
    };
    for (const move_text_case_t& c : cases) {
        char text[move_string_size];
        ASSERT_TRUE(move_to_string(static_cast<move_code_t>(c.move), text, move_string_size));
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(move_promote(move_make(square_e7, square_e8, move_promote_queen)), white_queen);
    EXPECT_EQ(move_promote(move_make(square_b2, square_b1, move_promote_knight)), black_knight);
    EXPECT_EQ(move_make(square_e7, square_e8, move_promote_queen), (52 << 6 | 60 | 0xB000));
}

TEST_F(Tables, MoveTextNeedsSixBytes) {
    char text[8];
    std::memset(text, 'x', sizeof(text));
    EXPECT_FALSE(move_to_string(move_make(square_e7, square_e8, move_promote_queen), text, 5));
    for (char c : text) EXPECT_EQ(c, 'x');
}

}  // namespace
