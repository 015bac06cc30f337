// Move generation, legality, evasions, quiet checks and move text input:
// the orders the search relies on, the edge cases, and the generators
// cross-checked against each other and a brute-force legality test at every
// node of small trees.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "move_check.h"
#include "move_evasion.h"
#include "move_legal.h"
#include "move_test_support.h"

namespace {

// ---------------------------------------------------------------------------
// Generation order

struct order_case_t {
    const char* name;
    const char* fen;
    // One signature for all the generators, so a row can name any of the wrappers below. The board
    // is not const because the wrappers share this type and some generators take a changeable
    // board.
    void (*generate)(move_list_t* list, board_t* board);
    // The exact text of list_text: moves in list order with single spaces, and "" for an empty
    // list. A correct set of moves in another order fails.
    const char* moves;
};

// gen_moves starts the list itself, so no count is set here, unlike in the wrappers around the
// add_ functions.
void run_gen_moves(move_list_t* list, board_t* board) {
    gen_moves(list, board);
}
void run_captures(move_list_t* list, board_t* board) {
    // The add_ functions append at count, and the test hands over an uninitialised list, so the
    // count must be set first.
    list->count = 0;
    add_captures(list, board);
}
void run_quiet(move_list_t* list, board_t* board) {
    list->count = 0;
    add_quiet_moves(list, board);
}
void run_castles(move_list_t* list, board_t* board) {
    list->count = 0;
    add_castle_moves(list, board);
}
void run_legal(move_list_t* list, board_t* board) {
    gen_legal_moves(list, board);
}
void run_evasions_pseudo(move_list_t* list, board_t* board) {
    checkers_t checkers;
    // attack_set has to run before the evasion generators, which read the checking men from
    // checkers.
    attack_set(&checkers, board);
    // The first flag asks for legal moves only, the second for a mere test that stops early. With
    // both off, the list keeps king steps onto attacked squares.
    gen_evasions(list, board, &checkers, false, false);
}
void run_evasions_legal(move_list_t* list, board_t* board) {
    checkers_t checkers;
    attack_set(&checkers, board);
    gen_legal_evasions(list, board, &checkers);
}
void run_quiet_checks(move_list_t* list, board_t* board) {
    gen_quiet_checks(list, board);
}

// Serves both the pseudo-legal and the legal row, as no move of the start position can expose the
// king.
const char* const start_moves =
    "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 "
    "h2h3 h2h4";

// Rows pin down order as well as content. In the rook row, a1 first runs along the rank to d1,
// stopped by its own king on e1, then up the file, with the capture on a8 last. In the castling
// row that checks, e1g1 brings the rook to f1 facing the king on f8; with that king on e8 the same
// castling is no quiet check.
const order_case_t order_cases[] = {
    {"StartKnightsThenPawnsSingleBeforeDouble", start_position_fen, run_gen_moves, start_moves},
    {"StartLegalKeepsTheOrder", start_position_fen, run_legal, start_moves},
    {"RookQuietNearestFirstCaptureLast", "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", run_gen_moves,
     "e1d1 e1f1 e1d2 e1e2 e1f2 a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8"},
    {"PawnCapturesLowerFileThenHigherThenPushAsQNRB", "n1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
     run_captures, "b7a8q b7a8n b7a8r b7a8b b7c8q b7c8n b7c8r b7c8b b7b8q b7b8n b7b8r b7b8b"},
    {"EnPassantAfterPawnMovesHigherFileFirst", "4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1", run_gen_moves,
     "e1d1 e1f1 e1d2 e1e2 e1f2 d5d6 f5f6 f5e6 d5e6"},
    {"CapturesHaveNoEnPassant", "4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1", run_captures, ""},
    {"QuietMovesSkipPawnsOnTheSeventh", "n1n1k3/1P6/8/8/8/8/4P3/4K3 w - - 0 1", run_quiet,
     "e1d1 e1f1 e1d2 e1f2 e2e3 e2e4"},
    {"CastlingKingSideFirst", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", run_castles, "e1g1 e1c1"},
    {"RookOnB1FileAllowsQueenSide", "1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", run_castles, "e1g1 e1c1"},
    {"RookOnD1FileForbidsQueenSide", "3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", run_castles, "e1g1"},
    {"AttackedDestinationLeftToLegality", "4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", run_castles,
     "e1g1 e1c1"},
    {"BlackCastlesOnTheEighth", "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", run_castles, "e8g8 e8c8"},

    // White king e4 in check from a rook on e8: never e4e3; interpositions
    // e5, e6, e7, nearest first, pieces in list order.
    {"EvasionsWithoutLegalityKeepAttackedSteps", "4r3/8/R7/8/4K3/2B2N2/8/7k w - - 0 1",
     run_evasions_pseudo, "e4d3 e4d4 e4f4 e4d5 e4e5 e4f5 c3e5 f3e5 a6e6"},
    {"LegalEvasionsDropAttackedSteps", "4r3/8/R7/8/4K3/2B2N2/8/7k w - - 0 1", run_evasions_legal,
     "e4d3 e4d4 e4f4 e4d5 e4f5 c3e5 f3e5 a6e6"},
    {"EnPassantTakesTheCheckingPawnHigherFileFirst", "8/8/8/4k3/2pPp3/8/8/4K3 b - d3 0 1",
     run_evasions_legal, "e5d4 e5f4 e5d5 e5f5 e5d6 e5e6 e5f6 e4d3 c4d3"},
    {"EnPassantOpeningTheBishopLineIsNotLegal", "8/8/8/4k3/2pPp3/8/1B6/4K3 b - d3 0 1",
     run_evasions_legal, "e5f4 e5d5 e5f5 e5d6 e5e6 e5f6"},
    {"EnPassantOpeningTheBishopLineWithoutLegality", "8/8/8/4k3/2pPp3/8/1B6/4K3 b - d3 0 1",
     run_evasions_pseudo, "e5d4 e5f4 e5d5 e5f5 e5d6 e5e6 e5f6 e4d3 c4d3"},
    {"PawnTakingTheCheckerOnTheLastRankPromotes", "2r4K/1P6/8/8/8/8/8/k7 w - - 0 1",
     run_evasions_legal, "h8g7 h8h7 b7c8q b7c8n b7c8r b7c8b"},
    {"KnightCheckHasNoInterpositions", "4k3/8/8/8/8/3n4/8/R3K3 w - - 0 1", run_evasions_legal,
     "e1d1 e1f1 e1d2 e1e2"},
    {"DoubleCheckOnlyKingSteps", "4k3/8/8/8/8/5n2/3R4/4K2r w - - 0 1", run_evasions_legal,
     "e1e2 e1f2"},
    {"PinnedManNeitherTakesNorInterposes", "4k3/8/8/b7/8/8/3R4/r3K3 w - - 0 1", run_evasions_legal,
     "e1e2 e1f2"},

    // Rook a1, one white man on c1, black king h1.
    {"DiscoveringBishopMovesEverywhere", "K7/8/8/8/8/8/8/R1B4k w - - 0 1", run_quiet_checks,
     "c1b2 c1a3 c1d2 c1e3 c1f4 c1g5 c1h6"},
    {"DiscoveringKnightJumpsEverywhere", "K7/8/8/8/8/8/8/R1N4k w - - 0 1", run_quiet_checks,
     "c1a2 c1e2 c1b3 c1d3"},
    {"DiscoveringKingLeavesTheRank", "8/8/8/8/8/8/8/R1K4k w - - 0 1", run_quiet_checks,
     "c1b2 c1c2 c1d2"},
    {"PawnBlockingARankPushesThenDoubleSteps", "8/8/8/8/8/8/R1P4k/4K3 w - - 0 1", run_quiet_checks,
     "c2c3 c2c4"},
    {"PawnBlockingADiagonalPushesThenDoubleSteps", "7k/8/8/8/8/8/1P6/B3K3 w - - 0 1",
     run_quiet_checks, "b2b3 b2b4"},
    {"PawnBlockingAFileGivesNothing", "k7/8/8/8/8/8/P7/R3K3 w - - 0 1", run_quiet_checks, ""},
    {"BlockedPawnNeverJumpsToDiscover", "8/8/8/8/8/2n5/R1P4k/4K3 w - - 0 1", run_quiet_checks, ""},
    {"DirectPawnStepsSingleAndDouble", "8/8/8/3k4/8/8/2P1P3/4K3 w - - 0 1", run_quiet_checks,
     "e2e4 c2c4"},
    {"CastlingThatChecks", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", run_quiet_checks, "h1f1 h1h8 e1g1"},
    {"CastlingThatDoesNotCheck", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", run_quiet_checks, "h1h8"},
};

// The fixture is empty: each row brings its own board and generator, so rows share no state and
// can run in any order.
class GenerationOrder : public ::testing::TestWithParam<order_case_t> {};

TEST_P(GenerationOrder, AppendsInThisOrder) {
    const order_case_t& entry = GetParam();
    auto board = board_of(entry.fen);
    // The list is left uninitialised on purpose of no row: each wrapper must set or reset the
    // count before moves are added.
    move_list_t list;
    entry.generate(&list, board.get());
    EXPECT_EQ(list_text(list), entry.moves) << entry.fen;
}

// GoogleTest uses the returned text as the suffix of the test name, so it has to be unique within
// the table and may not hold spaces or dashes.
std::string order_name(const ::testing::TestParamInfo<order_case_t>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GenerationOrder, ::testing::ValuesIn(order_cases), order_name);

TEST(Generation, AddGeneratorsAppendToWhatTheListHolds) {
    auto board = board_of(start_position_fen);
    move_list_t list;
    list.count = 0;
    add_quiet_moves(&list, board.get());
    add_captures(&list, board.get());
    add_quiet_moves(&list, board.get());
    // 20 quiet moves, no captures and the same 20 quiet moves again: the generators neither reset
    // the list nor drop duplicates.
    EXPECT_EQ(list.count, 40);
}

// ---------------------------------------------------------------------------
// Legality of single moves

struct legal_case_t {
    const char* name;
    const char* fen;
    // Must be a move that gen_moves produces, legal or not; the test looks it up by this text.
    const char* move;
    bool legal;
};

// In the en-passant row king a5, pawns b5 and c5 and rook h5 share a rank. Taking on c6 removes
// both pawns at once and opens the rank to the king, while b5b6 leaves the pawn on c5 as a shield.
// Castling queen side is legal with b1 attacked, because only the rook crosses that square.
const legal_case_t legal_cases[] = {
    {"PinnedRookAlongThePin", "4r1k1/8/8/8/4R3/8/8/4K3 w - - 0 1", "e4e6", true},
    {"PinnedRookTakesThePinner", "4r1k1/8/8/8/4R3/8/8/4K3 w - - 0 1", "e4e8", true},
    {"PinnedRookLeavesThePin", "4r1k1/8/8/8/4R3/8/8/4K3 w - - 0 1", "e4d4", false},
    {"BishopPinnedOnAFile", "4r1k1/8/8/8/8/4B3/8/4K3 w - - 0 1", "e3d4", false},
    {"UnpinnedBishop", "4r1k1/8/8/8/8/4B3/8/3K4 w - - 0 1", "e3d4", true},
    {"FriendlyManBehindIsNoPin", "4R3/7k/8/8/4R3/8/8/4K3 w - - 0 1", "e4d4", true},
    {"KnightBehindIsNoPin", "4n1k1/8/8/8/4R3/8/8/4K3 w - - 0 1", "e4d4", true},
    {"EnPassantExposingTheKingOnTheRank", "8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", "b5c6", false},
    {"PushBesideTheKingIsNoPin", "8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", "b5b6", true},
    {"KingOntoAnAttackedSquare", "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1e2", false},
    {"KingTakesAnUndefendedMan", "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", true},
    {"KingTakesADefendedMan", "4k3/3r4/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", false},
    {"CastlingOntoAnAttackedSquare", "4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false},
    {"CastlingQueenSidePastAnAttackedB1", "1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true},
};

class Legality : public ::testing::TestWithParam<legal_case_t> {};

TEST_P(Legality, PseudoIsLegal) {
    const legal_case_t& entry = GetParam();
    auto board = board_of(entry.fen);
    const move_code_t move = find_move(board.get(), entry.move);
    // pseudo_is_legal is asked about pseudo-legal moves only. A move missing from the list means a
    // wrong row or a generator fault, so the test stops instead of judging no_move.
    ASSERT_NE(move, no_move) << entry.move << " is not generated";
    EXPECT_EQ(pseudo_is_legal(move, board.get()), entry.legal);
    // The legality test takes a changeable board, so the board must still be consistent
    // afterwards.
    EXPECT_TRUE(board_is_ok(board.get()));
}

std::string legal_name(const ::testing::TestParamInfo<legal_case_t>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Legality, ::testing::ValuesIn(legal_cases), legal_name);

// ---------------------------------------------------------------------------
// Mate, stalemate and the existence test

struct mate_case_t {
    const char* name;
    const char* fen;
    // True only for check without a legal move. Stalemate has a legal_count of 0 as well, but
    // false here.
    bool mate;
    int32_t legal_count;
};

// In the pinned-man row the knight on f2 checks h1. Rook f1 could take it but is pinned by the
// rook on a1, and the knight on e2 covers g1, so it is mate. The next row lacks the e2 knight, and
// Kg1 is the single escape.
const mate_case_t mate_cases[] = {
    {"StartPosition", start_position_fen, false, 20},
    {"Stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, 0},
    {"FoolsMate", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true, 0},
    {"OnlyTheCheckerCaptureByAPinnedMan", "k7/8/8/8/8/8/4nnPP/r4R1K w - - 0 1", true, 0},
    {"CheckWithOneEscape", "k7/8/8/8/8/8/5nPP/r4R1K w - - 0 1", false, 1},
};

class Mate : public ::testing::TestWithParam<mate_case_t> {};

TEST_P(Mate, MateTestAndLegalMoves) {
    const mate_case_t& entry = GetParam();
    auto board = board_of(entry.fen);
    EXPECT_EQ(board_is_mate(board.get()), entry.mate);
    move_list_t list;
    gen_legal_moves(&list, board.get());
    EXPECT_EQ(list.count, entry.legal_count) << list_text(list);

    checkers_t checkers;
    attack_set(&checkers, board.get());
    // The evasion generators are meant for a king in check, so rows without a checker skip this
    // part.
    if (checkers.count > 0) {
        for (const bool legal : {false, true}) {
            // A stale count shows that the early-stopping mode resets the list and leaves it
            // empty.
            list.count = 7;
            const bool any = gen_evasions(&list, board.get(), &checkers, legal, true);
            EXPECT_EQ(list.count, 0);
            // Without the legality flag the generator may report an evasion that turns out
            // illegal, so its answer is compared with the legal count only when the flag is on.
            if (legal) {
                EXPECT_EQ(any, entry.legal_count > 0);
            }
        }
    }
}

std::string mate_name(const ::testing::TestParamInfo<mate_case_t>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Mate, ::testing::ValuesIn(mate_cases), mate_name);

// ---------------------------------------------------------------------------
// Sorting and filtering

TEST(MoveList, SortIsStableHighestFirst) {
    move_list_t list;
    list.count = 4;
    // Two pairs of equal scores show the stability: the nines keep the order 101, 103 and the
    // fives the order 100, 102. The move codes are mere labels here.
    const int16_t scores[4] = {5, 9, 5, 9};
    for (int32_t i = 0; i < 4; i++) {
        list.moves[i] = static_cast<uint16_t>(100 + i);
        list.scores[i] = scores[i];
    }
    list_sort(&list);
    const uint16_t moves[4] = {101, 103, 100, 102};
    const int16_t sorted_scores[4] = {9, 9, 5, 5};
    for (int32_t i = 0; i < 4; i++) {
        EXPECT_EQ(list.moves[i], moves[i]) << i;
        EXPECT_EQ(list.scores[i], sorted_scores[i]) << i;
    }
    EXPECT_EQ(list.count, 4);
}

TEST(MoveList, SortOfAnEmptyListWritesOnlyTheSentinel) {
    move_list_t list;
    list.count = 0;
    list.scores[0] = 77;
    // The sort writes its sentinel at scores[count], which is scores[0] for an empty list. This
    // next slot must keep its 78.
    list.scores[1] = 78;
    list_sort(&list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.scores[0], -32768);
    EXPECT_EQ(list.scores[1], 78);
}

TEST(MoveList, SortHandlesTheLowestScore) {
    move_list_t list;
    list.count = 3;
    // -32768 is also the sentinel's value, so a real score can equal it. The two lowest entries
    // must stay in the list, and move 1 must stay ahead of move 3.
    const int16_t scores[3] = {-32768, 0, -32768};
    for (int32_t i = 0; i < 3; i++) {
        list.moves[i] = static_cast<uint16_t>(i + 1);
        list.scores[i] = scores[i];
    }
    list_sort(&list);
    EXPECT_EQ(list.moves[0], 2);
    EXPECT_EQ(list.moves[1], 1);
    EXPECT_EQ(list.moves[2], 3);
}

TEST(MoveList, FilterKeepsOrderAndScores) {
    auto board = board_of("4r1k1/8/8/8/4R3/8/8/4K3 w - - 0 1");
    move_list_t list;
    gen_moves(&list, board.get());
    // Each score records the original index, so strictly rising scores after filtering show that a
    // score travels with its move and that the order is kept.
    for (int32_t i = 0; i < list.count; i++) list.scores[i] = static_cast<int16_t>(i);
    // list_filter works in place, so the copy has to be taken before the first call.
    move_list_t illegal = list;
    list_filter(&list, board.get(), pseudo_is_legal, true);
    list_filter(&illegal, board.get(), pseudo_is_legal, false);
    EXPECT_EQ(list_text(list), "e1d1 e1f1 e1d2 e1e2 e1f2 e4e3 e4e2 e4e5 e4e6 e4e7 e4e8");
    // The king has 5 steps and the rook 13 moves. The 6 rook moves along the e-file keep the pin,
    // so 11 moves are legal and the 7 sideways ones are not.
    EXPECT_EQ(list.count + illegal.count, 18);
    for (int32_t i = 1; i < list.count; i++) EXPECT_LT(list.scores[i - 1], list.scores[i]);
    for (int32_t i = 0; i < illegal.count; i++)
        EXPECT_FALSE(pseudo_is_legal(illegal.moves[i], board.get()));
}

TEST(MoveList, GenerationStopsBelowTheCapacity) {
    // A nearly full list stands for a position with more moves than a list
    // holds; one score slot must stay free for the sort's sentinel.
    auto board = board_of(start_position_fen);
    move_list_t list;
    for (int32_t i = 0; i < move_list_capacity; i++) {
        list.moves[i] = 0;
        list.scores[i] = 0;
    }
    // Ten slots are left and one must stay free, so 9 of the 20 start moves fit and the count ends
    // at capacity minus 1.
    list.count = move_list_capacity - 10;
    add_moves(&list, board.get());
    EXPECT_EQ(list.count, move_list_capacity - 1);
    EXPECT_EQ(move_text(list.moves[move_list_capacity - 10]), "b1a3");
    // Adding to a full list has to be dropped without changing the count.
    list_add(&list, 11);
    EXPECT_EQ(list.count, move_list_capacity - 1);
    // The sentinel now goes into the last score slot, at index capacity minus 1. One more move in
    // the list would push that write past the array.
    list_sort(&list);
    EXPECT_EQ(list.count, move_list_capacity - 1);
}

// ---------------------------------------------------------------------------
// UCI move text

struct uci_case_t {
    const char* name;
    const char* fen;
    const char* text;
    const char* expected;  // move text of the result, or "" for no move
    // Compared only when a move is expected; rows that expect no move carry 0 as a filler.
    int32_t kind;
};

const char* const castle_fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const promotion_fen = "4k3/P7/8/8/8/8/8/4K3 w - - 0 1";

// Text is matched strictly: promotion letters are lower case and required exactly when a pawn
// promotes. In the row through an attacked square, the rook on f2 covers f1, which the king
// crosses. The last row holds bytes above 127, which are negative where char is signed and must be
// refused before they serve as square numbers.
const uci_case_t uci_cases[] = {
    {"PawnDoubleStep", start_position_fen, "e2e4", "e2e4", move_kind_normal},
    {"KingSideCastling", castle_fen, "e1g1", "e1g1", move_kind_castle},
    {"QueenSideCastling", castle_fen, "e1c1", "e1c1", move_kind_castle},
    {"PromotionToQueen", promotion_fen, "a7a8q", "a7a8q", move_kind_promotion},
    {"PromotionToKnight", promotion_fen, "a7a8n", "a7a8n", move_kind_promotion},
    {"EnPassant", "4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "d5e6", "d5e6", move_kind_en_passant},
    {"PromotionWithoutPiece", promotion_fen, "a7a8", "", 0},
    {"PromotionToKing", promotion_fen, "a7a8k", "", 0},
    {"PromotionLetterOnAPlainMove", start_position_fen, "e2e4q", "", 0},
    {"UpperCasePromotion", promotion_fen, "a7a8Q", "", 0},
    {"UnreachableSquare", start_position_fen, "e2e5", "", 0},
    {"OpponentsMove", start_position_fen, "e7e5", "", 0},
    {"CastlingWithoutTheRight", "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1", "", 0},
    {"CastlingThroughAttack", "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "e1g1", "", 0},
    {"LeavesTheKingInCheck", "4r1k1/8/8/8/4R3/8/8/4K3 w - - 0 1", "e4d4", "", 0},
    {"NullMoveText", start_position_fen, "0000", "", 0},
    {"TooLong", start_position_fen, "e2e4e", "", 0},
    {"TooShort", start_position_fen, "e2e", "", 0},
    {"Empty", start_position_fen, "", "", 0},
    {"FileOffTheBoard", start_position_fen, "i2i4", "", 0},
    {"RankOffTheBoard", start_position_fen, "e0e9", "", 0},
    {"UpperCaseSquares", start_position_fen, "E2E4", "", 0},
    {"HighBytes", start_position_fen, "\xe2\x82\xac\xff", "", 0},
};

class UciMove : public ::testing::TestWithParam<uci_case_t> {};

TEST_P(UciMove, TextToLegalMove) {
    const uci_case_t& entry = GetParam();
    auto board = board_of(entry.fen);
    // The snapshot is taken before the parse, since trying a move out may write to the board and
    // must leave it as it was.
    auto before = std::make_unique<board_t>();
    board_copy(before.get(), board.get());
    const move_code_t move = move_from_uci(board.get(), entry.text);
    // An en-passant capture is tried on the board: only the free history
    // entry past the length may differ.
    EXPECT_EQ(std::memcmp(board.get(), before.get(), offsetof(board_t, key_history)), 0);
    EXPECT_EQ(board->key_history_len, before->key_history_len);
    if (entry.expected[0] == '\0') {
        EXPECT_EQ(move, no_move);
    } else {
        // The checks below need a real move, so a failed parse ends the test here.
        ASSERT_NE(move, no_move);
        EXPECT_EQ(move_text(move), entry.expected);
        // The text alone does not tell the kinds apart: e1g1 and d5e6 read like plain moves, so
        // castling and en passant need this test.
        EXPECT_EQ(move_kind(move), entry.kind);
    }
}

std::string uci_name(const ::testing::TestParamInfo<uci_case_t>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, UciMove, ::testing::ValuesIn(uci_cases), uci_name);

TEST(UciMoveText, NullPointers) {
    auto board = board_of(start_position_fen);
    // A null text or a null board is answered with no_move, like unreadable text, instead of being
    // dereferenced.
    EXPECT_EQ(move_from_uci(board.get(), nullptr), no_move);
    EXPECT_EQ(move_from_uci(nullptr, "e2e4"), no_move);
}

// ---------------------------------------------------------------------------
// The generators against each other, at every node of small trees

// Kings give no check: a king step next to the other king is no check, only
// an illegal move.
bool gives_check(board_t* board, int move) {
    undo_record_t undo;
    move_do(board, static_cast<move_code_t>(move), &undo);
    // move_do has passed the turn, so the side to move is now the one that may be in check.
    const int32_t defender = board->side_to_move, attacker = defender ^ 1;
    const int32_t king = board->piece_list[defender][0];
    // A pawn attacks one step forward and one file aside, so the squares to look at lie one step
    // back from the king. For White attacking a king on e5 these are d4 and f4. There is no range
    // test, so this relies on border cells around the board.
    const int32_t behind = king - pawn_step_by_colour[attacker];
    bool check = board->content[behind + 1] == pawn_by_colour[attacker] ||
                 board->content[behind - 1] == pawn_by_colour[attacker];
    // Entry 0 is the king, which is skipped, and a 0 ends the list.
    for (const int32_t* from = board->piece_list[attacker] + 1; *from != 0; from++) {
        check = check || attack_reaches(board, *from, king);
    }
    move_undo(board, static_cast<move_code_t>(move), &undo);
    return check;
}

bool leaves_king_safe(board_t* board, int move) {
    // Read before move_do, which changes the side to move.
    const int32_t mover = board->side_to_move;
    undo_record_t undo;
    move_do(board, static_cast<move_code_t>(move), &undo);
    // The king's square is read after the move, so a king step is judged on its new square.
    const bool safe = !is_attacked(board, board->piece_list[mover][0], mover ^ 1);
    move_undo(board, static_cast<move_code_t>(move), &undo);
    return safe;
}

std::string texts(const std::vector<uint16_t>& moves) {
    std::string text;
    // Each move ends with a space, and the messages in cross_check rely on it when they append
    // "!=" directly.
    for (const uint16_t move : moves) text += move_text(move) + " ";
    return text;
}

// The first disagreement at this node, or "".
std::string cross_check(board_t* board) {
    const int32_t me = board->side_to_move;
    checkers_t checkers;
    attack_set(&checkers, board);
    const bool in_check = checkers.count > 0;
    if (in_check != is_attacked(board, board->piece_list[me][0], me ^ 1))
        return "attack_set disagrees";

    move_list_t all;
    gen_moves(&all, board);

    // Captures + quiet moves + castlings + en passant = all moves.
    move_list_t captures, quiet, castles;
    captures.count = quiet.count = castles.count = 0;
    add_captures(&captures, board);
    add_quiet_moves(&quiet, board);
    add_castle_moves(&castles, board);
    std::vector<uint16_t> parts = list_moves(captures);
    for (const uint16_t move : list_moves(quiet)) parts.push_back(move);
    for (const uint16_t move : list_moves(castles)) parts.push_back(move);
    // 0 means that no en-passant capture is possible. Otherwise the capturing pawns stand beside
    // the square one step back from the target: for e6 and White, on d5 or f5.
    if (board->ep_target != 0) {
        const int32_t behind = board->ep_target - pawn_step_by_colour[me];
        for (const int32_t from : {behind + 1, behind - 1}) {
            if (board->content[from] == pawn_by_colour[me]) {
                parts.push_back(move_make(from, board->ep_target, move_kind_en_passant));
            }
        }
    }
    // Both sides are sorted, as the parts come in another order than gen_moves uses. Duplicates
    // remain, so a move generated twice is a mismatch too.
    if (sorted(parts) != sorted(list_moves(all))) {
        return "parts " + texts(sorted(parts)) + "!= all " + texts(sorted(list_moves(all)));
    }
    for (const uint16_t move : list_moves(captures)) {
        // A promotion by a plain push lands on an empty square yet belongs to the captures, so it
        // is let through here and refused in the quiet list below.
        if (board->content[move_to(move)] == content_empty && !move_is_promotion(move)) {
            return "capture list holds " + move_text(move);
        }
    }
    for (const uint16_t move : list_moves(quiet)) {
        if (board->content[move_to(move)] != content_empty || move_is_promotion(move)) {
            return "quiet list holds " + move_text(move);
        }
    }

    // Brute-force legal moves; castling never answers a check.
    std::vector<uint16_t> legal;
    for (const uint16_t move : list_moves(all)) {
        // leaves_king_safe looks only at the final position and would accept castling out of
        // check, so that case is left out by hand.
        if (in_check && move_is_castle(move)) continue;
        if (leaves_king_safe(board, move)) legal.push_back(move);
        // Tested move by move only when the king is not in check. In check, pseudo_is_legal is
        // tested below as the filter for evasions.
        if (!in_check && pseudo_is_legal(move, board) != leaves_king_safe(board, move)) {
            return "pseudo_is_legal wrong for " + move_text(move);
        }
    }
    move_list_t generated;
    gen_legal_moves(&generated, board);
    if (sorted(list_moves(generated)) != sorted(legal)) {
        return "gen_legal_moves " + texts(sorted(list_moves(generated))) +
               "!= " + texts(sorted(legal));
    }
    // Both conditions count: a stalemate node has no legal moves either, but is no mate.
    if (board_is_mate(board) != (in_check && legal.empty())) return "board_is_mate wrong";

    if (in_check) {
        // Evasions filtered = legal evasions = the legal moves, in one order.
        move_list_t pseudo, strict;
        gen_evasions(&pseudo, board, &checkers, false, false);
        gen_evasions(&strict, board, &checkers, true, false);
        list_filter(&pseudo, board, pseudo_is_legal, true);
        // Compared unsorted, because the two ways to get legal evasions must agree in order as
        // well. Against the brute-force list only the content counts, so that comparison sorts.
        if (list_moves(pseudo) != list_moves(strict)) {
            return "filtered evasions " + list_text(pseudo) + " != legal evasions " +
                   list_text(strict);
        }
        if (sorted(list_moves(strict)) != sorted(legal))
            return "evasions " + list_text(strict) + " not legal";
        move_list_t empty;
        // With the stop flag on, the return value must tell whether any legal evasion exists.
        if (gen_evasions(&empty, board, &checkers, true, true) != !legal.empty())
            return "stop test wrong";
    }

    // Quiet checks = the quiet moves (castling included) that give check.
    std::vector<uint16_t> checking;
    for (const uint16_t move : list_moves(quiet)) {
        // No legality filter is applied on either side, so a checking quiet move that exposes the
        // mover's own king belongs in both lists.
        if (gives_check(board, move)) checking.push_back(move);
    }
    for (const uint16_t move : list_moves(castles)) {
        if (gives_check(board, move)) checking.push_back(move);
    }
    move_list_t checks;
    gen_quiet_checks(&checks, board);
    if (sorted(list_moves(checks)) != sorted(checking)) {
        return "quiet checks " + texts(sorted(list_moves(checks))) +
               "!= " + texts(sorted(checking));
    }
    // Comes last, after all the generators and trial moves have run, so a board left damaged by
    // any of them is noticed at this node.
    if (!board_is_ok(board)) return "board changed by the generators";
    return "";
}

std::string walk(board_t* board, int32_t depth, std::string* path, uint64_t* nodes) {
    ++*nodes;
    std::string failure = cross_check(board);
    // Leaves are checked before the depth test ends the walk, so depth 0 still tests the position
    // itself.
    if (!failure.empty() || depth == 0) return failure;
    move_list_t list;
    gen_legal_moves(&list, board);
    for (int32_t index = 0; index < list.count && failure.empty(); index++) {
        const move_code_t move = list.moves[index];
        const size_t length = path->size();
        *path += ' ';
        *path += move_text(move);
        undo_record_t undo;
        move_do(board, move, &undo);
        // The undo below runs even after a failure, so the caller gets its board back at each
        // level.
        failure = walk(board, depth - 1, path, nodes);
        move_undo(board, move, &undo);
        // The path is cut back only after success. On failure it keeps the moves that lead to the
        // bad node, and the test prints them.
        if (failure.empty()) path->resize(length);
    }
    return failure;
}

struct tree_case_t {
    const char* name;
    const char* fen;
    // Plies below the root. Depth 3 from the start position visits 1 + 20 + 400 + 8902 = 9323
    // nodes, so one more ply multiplies the work.
    int32_t depth;
};

// The depths are set per row, since positions with many moves grow much faster than endings with
// few men; the sparse endings go 4 plies deep where crowded ones stop at 2.
const tree_case_t tree_cases[] = {
    {"Start", start_position_fen, 3},
    {"CastlingPinsAndPromotions",
     "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2},
    {"RookEndingWithEnPassantPins", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
    {"ChecksAndPromotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
    {"PromotionRace", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2},
    {"QuietMiddlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
     2},
    {"UnderPromotions", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3},
    {"EnPassantChecks", "8/8/8/4k3/2pPp3/8/1B6/4K3 b - d3 0 1", 4},
    {"DiscoveredChecks", "1k6/8/8/3N4/2RPB3/8/1B1K4/5Q2 w - - 0 1", 2},
    {"BlackDiscoveries", "4k3/1b6/2n5/3p4/4r3/8/6K1/8 b - - 0 1", 3},
};

class GeneratorsAgree : public ::testing::TestWithParam<tree_case_t> {};

TEST_P(GeneratorsAgree, AtEveryNode) {
    const tree_case_t& entry = GetParam();
    auto board = board_of(entry.fen);
    std::string path;
    uint64_t nodes = 0;
    const std::string failure = walk(board.get(), entry.depth, &path, &nodes);
    EXPECT_EQ(failure, "") << entry.fen << " after" << path;
    // More than one node shows that the root had legal moves and the walk really went below it.
    EXPECT_GT(nodes, 1u);
}

std::string tree_name(const ::testing::TestParamInfo<tree_case_t>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Trees, GeneratorsAgree, ::testing::ValuesIn(tree_cases), tree_name);

}  // namespace
