// The position record: whole copies, the consistency check, and trimming a
// long game's key history.
#include "board.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fen.h"
#include "hash.h"
#include "piece.h"
#include "square.h"
#include "test_support.h"

namespace {

// Checks that a board_t is copied whole, that board_is_ok notices damage, and that
// board_trim_history shortens a long game's history without upsetting the rest of the record.
// SetUp builds the same middlegame position for each test, and the tests then write straight into
// its fields, bypassing the code that normally keeps them in step.
class Board : public ::testing::Test {
   protected:
    void SetUp() override {
        test_tables_init();
        board_from_fen(&board,
                       "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 5 1");
    }
    board_t board;
};

TEST_F(Board, CopyIsByteForByteWithTheWholeHistory) {
    // Fills the array to its capacity, not just to key_history_len, so a copy of the used entries
    // alone would fail.
    for (int32_t i = 0; i < key_history_capacity; i++)
        board.key_history[i] = 0x9E3779B97F4A7C15ULL * (i + 1);
    board_t copy;
    // A byte that board_copy leaves out keeps 0xA5 and so differs from the source.
    std::memset(&copy, 0xA5, sizeof(copy));
    board_copy(&copy, &board);
    EXPECT_EQ(std::memcmp(&copy, &board, sizeof(board_t)), 0);
}

// Each case spoils one derived field; board_is_ok must notice.
struct spoil_case_t {
    const char* name;
    void (*spoil)(board_t* board);
};

// The cases lean on the fixture's position: e1 is occupied, e3 is empty, and d5 below d6 holds a
// white pawn, so no black double step can have made d6 the en passant target.
const spoil_case_t spoil_cases[] = {
    {"slot", [](board_t* b) { b->slot[square_e1] = 3; }},
    {"empty square slot", [](board_t* b) { b->slot[square_e3] = 0; }},
    {"piece list order",
     [](board_t* b) {
         // The slots are repaired after the swap, so list and slots still agree and only the order
         // is wrong.
         std::swap(b->piece_list[0][1], b->piece_list[0][b->piece_list_len[0] - 1]);
         b->slot[b->piece_list[0][1]] = 1;
         b->slot[b->piece_list[0][b->piece_list_len[0] - 1]] = b->piece_list_len[0] - 1;
     }},
    {"list terminator", [](board_t* b) { b->pawn_list[1][b->pawn_list_len[1]] = square_a1; }},
    {"men count", [](board_t* b) { b->men_count++; }},
    {"kind count", [](board_t* b) { b->kind_count[kind_black_knight]--; }},
    {"pawn rank bits", [](board_t* b) { b->pawn_rank_bits[0][4] ^= 4; }},
    {"off-board cell", [](board_t* b) { b->content[0] = content_empty; }},
    {"pst opening", [](board_t* b) { b->pst_opening++; }},
    {"pst endgame", [](board_t* b) { b->pst_endgame--; }},
    {"position key", [](board_t* b) { b->position_key ^= 1; }},
    {"pawn key", [](board_t* b) { b->pawn_layout_key ^= 1; }},
    {"composition key", [](board_t* b) { b->composition_key ^= 1; }},
    {"castling without rook",
     [](board_t* b) {
         board_from_fen(b, "r3k2r/8/8/8/8/8/8/R3K3 w - - 0 1");
         b->castle_rights = castle_white_king_side;
         // Mixes the new right into the key too, leaving the missing h1 rook as the fault to
         // notice.
         b->position_key ^= hash_castling_keys[castle_white_king_side];
     }},
    {"castling rights out of range", [](board_t* b) { b->castle_rights = 16; }},
    {"history shorter than clock", [](board_t* b) { b->key_history_len = b->halfmove_clock - 1; }},
    {"side to move", [](board_t* b) { b->side_to_move = 2; }},
    {"en passant without pawns", [](board_t* b) { b->ep_target = square_d6; }},
};

TEST_F(Board, IsOkNoticesEachSpoiledField) {
    // Without this, a check that rejects everything would pass the loop.
    ASSERT_TRUE(board_is_ok(&board));
    for (const spoil_case_t& c : spoil_cases) {
        board_t spoiled;
        board_copy(&spoiled, &board);
        c.spoil(&spoiled);
        EXPECT_FALSE(board_is_ok(&spoiled)) << c.name;
    }
}

TEST_F(Board, TrimKeepsTheLastEntriesOfALongGame) {
    // One above the longest history that is left alone, see TrimLeavesAShortHistoryAlone.
    const int32_t length = key_history_trim_at + 1;
    for (int32_t i = 0; i < length; i++) board.key_history[i] = static_cast<uint64_t>(i) + 1;
    board.key_history_len = length;
    board.halfmove_clock = 60;
    board_trim_history(&board);
    ASSERT_EQ(board.key_history_len, key_history_keep);
    for (int32_t i = 0; i < key_history_keep; i++) {
        // Entry i held i + 1, so the kept values run from length - key_history_keep + 1 up to
        // length.
        EXPECT_EQ(board.key_history[i], static_cast<uint64_t>(length - key_history_keep + i) + 1)
            << i;
    }
    EXPECT_EQ(board.halfmove_clock, 60);
    EXPECT_TRUE(board_is_ok(&board));
}

TEST_F(Board, TrimLowersOnlyAClockAboveWhatItKeeps) {
    board.key_history_len = key_history_trim_at + 50;
    board.halfmove_clock = key_history_trim_at;
    board_trim_history(&board);
    EXPECT_EQ(board.key_history_len, key_history_keep);
    EXPECT_EQ(board.halfmove_clock, key_history_keep);
    // The fifty-move rule counts 100 halfmoves, so a lowered clock must still lie beyond it.
    EXPECT_GT(board.halfmove_clock, 100);
    EXPECT_TRUE(board_is_ok(&board));
}

TEST_F(Board, TrimLeavesAShortHistoryAlone) {
    board.key_history_len = key_history_trim_at;
    board.halfmove_clock = 7;
    board_trim_history(&board);
    EXPECT_EQ(board.key_history_len, key_history_trim_at);
    EXPECT_EQ(board.halfmove_clock, 7);
}

}  // namespace
