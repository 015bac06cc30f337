// Static exchange values: captures, recaptures in value order, x-rays, the
// king as a capturer, promotions during the exchange, en passant.
#include "see.h"

#include <gtest/gtest.h>

#include <string>

#include "move_test_support.h"

namespace {

// The value is counted from the side that makes the move, so a winning capture by Black is
// positive too. fen and move are texts; the test body turns them into a board and a move code.
struct see_case_t {
    const char* name;
    const char* fen;
    const char* move;
    int value;
};

// The expected numbers fit a pawn at 100, a knight or bishop at 325, a rook at 500, a queen at
// 1000 and a king at 10000. Either side may stop when going on would cost it: in
// EnPassantRooksOfBothSides Black does not retake, since that wins 100 and loses 500. A promotion
// adds the new man minus the pawn, so b7a8q wins 500 + 900 and then loses the queen: 1400 - 1000 =
// 400.
const see_case_t see_cases[] = {
    {"PawnTakesKnightDefendedByPawn", "4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 225},
    {"QueenTakesPawnDefendedByPawn", "4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", -900},
    {"UndefendedCapture", "4k3/8/8/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", 100},
    {"RookBehindTheMoverJoinsFromTheStart", "3rk3/8/8/3r4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 500},
    {"KnightOntoAPawnGuardedSquare", "4k3/8/8/3p4/8/8/5N2/4K3 w - - 0 1", "f2e4", -325},
    {"KnightOntoAQuietSquare", "4k3/8/8/3p4/8/8/5N2/4K3 w - - 0 1", "f2h3", 0},
    {"UndefendedPromotion", "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", 900},
    {"UndefendedUnderPromotion", "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", 225},
    {"PromotionTakenBack", "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", -100},
    {"CapturingPromotionTakenBack", "rr2k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", 400},
    {"KingCannotRetakeUnderTheBishop", "4k3/4n3/8/8/8/B7/8/4R1K1 w - - 0 1", "e1e7", 325},
    {"KingRetakes", "4k3/4n3/8/8/8/8/8/4R1K1 w - - 0 1", "e1e7", -175},
    {"KnightToTheBackRankMeetsPromotingPawn", "4k3/8/8/8/7K/2N5/4p3/8 w - - 0 1", "c3d1", -1225},
    {"PromotingRecaptureTakenBackByRook", "4k3/8/8/8/7K/2N5/4p3/R7 w - - 0 1", "c3d1", -225},
    {"EnPassantUndefended", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
    {"EnPassantFileRookOfTheOpponentBehind", "4k3/8/8/3pP3/8/8/3r4/4K3 w - d6 0 1", "e5d6", 0},
    {"EnPassantRooksOfBothSides", "3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5d6", 100},
    {"EnPassantRetakenByRook", "3rk3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
    {"KingOntoAnAttackedSquare", "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1e2", -10000},
    {"KingTakesAnUndefendedMan", "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", 500},
    {"CastlingOntoAnAttackedSquare", "4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", -10000},
    {"XrayQueenBehindTheMover", "4k3/4n3/8/3b4/8/5B2/6Q1/4K3 w - - 0 1", "f3d5", 325},
    {"XraysBehindEachRecapture", "3r3k/3r4/8/3p4/8/3R4/3R4/3Q3K w - - 0 1", "d3d5", 100},
    {"QueenOffTheLineIsNoXray", "4k3/4n3/8/3b4/8/5B2/7Q/4K3 w - - 0 1", "f3d5", 0},
    {"BlackTakesAnUndefendedPawn", "4k3/8/5n2/8/4P3/8/8/4K3 b - - 0 1", "f6e4", 100},
    {"BlackTakesADefendedPawn", "4k3/8/5n2/8/4P3/3P4/8/4K3 b - - 0 1", "f6e4", -225},
    // Fifteen white men hit d4, and the rook moving there unmasks a queen:
    // sixteen entries for one list at once.
    {"SixteenAttackersOfOneColour", "k7/8/2NQN3/1NBRBn2/2RpR3/1NPKPN2/2N1N3/8 w - - 0 1", "d5d4",
     -75},
};

class StaticExchange : public ::testing::TestWithParam<see_case_t> {};

TEST_P(StaticExchange, ValueOfTheMove) {
    const see_case_t& entry = GetParam();
    auto board = board_of(entry.fen);
    // Exchange values are asked of pseudo-legal moves too.
    const move_code_t move = find_move(board.get(), entry.move);
    // Ends the case here, so that see_move is not handed no_move when the text matches no move of
    // the position.
    ASSERT_NE(move, no_move) << entry.move << " is not generated in " << entry.fen;
    EXPECT_EQ(see_move(move, board.get()), entry.value) << entry.fen << " " << entry.move;
    // see_move gets the caller's own board to work with, so the board must still be consistent
    // afterwards.
    EXPECT_TRUE(board_is_ok(board.get()));
}

// GoogleTest builds the test's name from this string, so the names in the table have to be unique
// and made of letters and digits.
std::string see_name(const ::testing::TestParamInfo<see_case_t>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, StaticExchange, ::testing::ValuesIn(see_cases), see_name);

}  // namespace
