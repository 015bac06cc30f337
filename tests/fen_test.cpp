// Position set-up from FEN: derived fields, lenient fields, and the fatal
// refusals of malformed or unusable positions.
#include "fen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "attack.h"
#include "board.h"
#include "hash.h"
#include "piece.h"
#include "pst.h"
#include "square.h"
#include "test_support.h"

namespace {

// Test names from the case names: letters and digits kept, the rest '_'.
template <typename case_t>
std::string case_name(const ::testing::TestParamInfo<case_t>& param_info) {
    // gtest accepts only letters, digits and underscores in a parameter's name and wants each name
    // once in a suite, so "clock needs a space first" becomes clock_needs_a_space_first. Two case
    // names that differ only in punctuation would clash.
    std::string name = param_info.param.name;
    for (char& c : name) {
        // isalnum is undefined for negative values other than EOF, and a plain char above 127 may
        // be negative, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

// gtest builds a new fixture for each test, so no board carries over from one to the next. SetUp
// runs before the body, which may therefore call board_from_fen at once.
class Fen : public ::testing::Test {
   protected:
    void SetUp() override { test_tables_init(); }
    board_t board;
};

TEST_F(Fen, StartPositionDerivesEveryField) {
    board_from_fen(&board, start_position_fen);
    EXPECT_EQ(board.side_to_move, colour_white);
    // All four rights, one bit each: 1 and 2 for White's king and queen side, 4 and 8 for Black's.
    EXPECT_EQ(board.castle_rights, 15);
    EXPECT_EQ(board.ep_target, 0);
    EXPECT_EQ(board.halfmove_clock, 0);
    EXPECT_EQ(board.key_history_len, 0);
    EXPECT_EQ(board.position_key, 0x463B96181691FC9CULL);

    // King, queen, rooks, bishops, knights, with equal pieces in square order from the a-file. The
    // ninth entry is the 0 that ends the list.
    const int32_t white_pieces[] = {square_e1, square_d1, square_a1, square_h1, square_c1,
                                    square_f1, square_b1, square_g1, 0};
    const int32_t black_pieces[] = {square_e8, square_d8, square_a8, square_h8, square_c8,
                                    square_f8, square_b8, square_g8, 0};
    for (int32_t i = 0; i < 9; i++) {
        EXPECT_EQ(board.piece_list[colour_white][i], white_pieces[i]) << i;
        EXPECT_EQ(board.piece_list[colour_black][i], black_pieces[i]) << i;
        // Index 8 holds the terminator, not a square, so the slot and pawn checks stop before it.
        if (i < 8) {
            EXPECT_EQ(board.slot[white_pieces[i]], i);
            EXPECT_EQ(board.pawn_list[colour_white][i], square_a2 + i);
            EXPECT_EQ(board.pawn_list[colour_black][i], square_a7 + i);
            EXPECT_EQ(board.slot[square_a7 + i], i);
        }
    }
    EXPECT_EQ(board.pawn_list[colour_white][8], 0);
    for (int32_t colour = 0; colour < 2; colour++) {
        EXPECT_EQ(board.piece_list_len[colour], 8);
        EXPECT_EQ(board.pawn_list_len[colour], 8);
        // The eight files sit in columns 4 to 11, with four empty columns on either side. Both
        // colours expect the value 2, although White's pawns stand on rank 2 and Black's on rank
        // 7: ranks are counted from each side's own edge.
        for (int32_t column = 0; column < 16; column++) {
            EXPECT_EQ(board.pawn_rank_bits[colour][column], (column >= 4 && column <= 11) ? 2 : 0)
                << column;
        }
    }
    EXPECT_EQ(board.men_count, 32);
    // The counts add up to 32 and so agree with men_count above.
    const int32_t kinds[12] = {8, 8, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1};
    for (int32_t kind = 0; kind < 12; kind++) EXPECT_EQ(board.kind_count[kind], kinds[kind]);
    // An empty square and an off-board index both answer -1, because 0 is a real slot, the king's.
    EXPECT_EQ(board.slot[square_e4], -1);
    EXPECT_EQ(board.slot[0], -1);
    // Index 0 lies off the board, which lets 0 mean "end of list" in the piece lists and "none" in
    // ep_target.
    EXPECT_EQ(board.content[0], content_off_board);
    // The sums run over both colours, so they cancel here only if a black man's value is the
    // negative of that of the white man mirrored across the board.
    EXPECT_EQ(board.pst_opening, 0);
    EXPECT_EQ(board.pst_endgame, 0);
    EXPECT_TRUE(board_is_ok(&board));
}

// The smallest board that is accepted. The text also stops after the en-passant field, so the two
// move counters are optional.
TEST_F(Fen, TwoKingsOnly) {
    board_from_fen(&board, "4k3/8/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(board.piece_list_len[0], 1);
    EXPECT_EQ(board.piece_list_len[1], 1);
    EXPECT_EQ(board.piece_list[0][1], 0);
    EXPECT_EQ(board.piece_list[1][1], 0);
    EXPECT_EQ(board.pawn_list_len[0], 0);
    EXPECT_EQ(board.pawn_list[0][0], 0);
    // pst_value takes squares numbered 0 to 63 from a1: e1 is 4, and e8 is 7 * 8 + 4 = 60.
    EXPECT_EQ(board.pst_opening, pst_value(kind_white_king, 4, phase_opening) +
                                     pst_value(kind_black_king, 60, phase_opening));
    EXPECT_EQ(board.composition_key, hash_random64[160] ^ hash_random64[176]);
    // Without pawns nothing is mixed into the pawn key, so it stays zero.
    EXPECT_EQ(board.pawn_layout_key, 0ULL);
    EXPECT_TRUE(board_is_ok(&board));
}

struct accepted_case_t {
    const char* name;
    const char* fen;
    int32_t side_to_move;
    int32_t castle_rights;
    int32_t ep_target;
    int32_t halfmove_clock;
};

// Fields that parse but do not fit the board are dropped, not refused. A right needs its king and
// rook at home: without the h1 rook, 15 becomes 14. An en-passant square is kept only if it is
// empty and an enemy pawn can capture there: d3 stays with a black pawn on c4, while e3 goes
// because that pawn is two files away. One or two checks against the side to move are accepted.
const accepted_case_t accepted_cases[] = {
    {"missing h1 rook drops its right", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1",
     0, 14, 0, 0},
    {"en passant beside a pawn", "4k3/8/8/8/2pP4/8/8/4K3 b - d3 0 1", 1, 0, square_d3, 0},
    {"en passant without a capturer", "4k3/8/8/8/2p1P3/8/8/4K3 b - e3 0 1", 1, 0, 0, 0},
    {"en passant for white", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 0, 0, square_d6, 0},
    {"en passant square occupied", "4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", 0, 0, 0, 0},
    {"castling dash", "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0, 0, 0, 0},
    {"castling all four", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0, 15, 0, 0},
    {"castling K then q", "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1", 1, 9, 0, 0},
    {"castling K then q with kings only", "4k3/8/8/8/8/8/8/4K3 w Kq - 0 1", 0, 0, 0, 0},
    {"text ends after en passant", "4k3/8/8/8/8/8/8/4K3 w - -", 0, 0, 0, 0},
    {"half-move clock read", "4k3/8/8/8/8/8/8/4K3 w - - 12 40", 0, 0, 0, 12},
    {"clock needs a space first", "4k3/8/8/8/8/8/8/4K3 w - -12 40", 0, 0, 0, 0},
    {"clock must start with a digit", "4k3/8/8/8/8/8/8/4K3 w - - x", 0, 0, 0, 0},
    {"huge clock saturates", "4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1", 0, 0, 0,
     halfmove_clock_max},
    {"side to move in check", "4k3/8/8/8/8/8/8/4K2r w - - 0 1", 0, 0, 0, 0},
    {"two checkers", "4r2k/8/8/8/1b6/8/8/4K3 w - - 0 1", 0, 0, 0, 0},
    {"eleven black knights", "nnnnnnnn/nnn5/8/8/8/8/8/K6k w - - 0 1", 0, 0, 0, 0},
};

// gtest finds PrintTo by the argument's type, so it must stay in the same namespace as the struct.
// Without it a failure would show the struct's raw bytes.
void PrintTo(const accepted_case_t& c, std::ostream* os) {
    *os << c.fen;
}

class FenAccepted : public ::testing::TestWithParam<accepted_case_t> {
   protected:
    void SetUp() override { test_tables_init(); }
};

TEST_P(FenAccepted, Fields) {
    const accepted_case_t& c = GetParam();
    board_t board;
    board_from_fen(&board, c.fen);
    EXPECT_EQ(board.side_to_move, c.side_to_move);
    EXPECT_EQ(board.castle_rights, c.castle_rights);
    EXPECT_EQ(board.ep_target, c.ep_target);
    EXPECT_EQ(board.halfmove_clock, c.halfmove_clock);
    // The history gets one entry for each half-move on the clock, so a clock of 12 gives a length
    // of 12 before any move is made.
    EXPECT_EQ(board.key_history_len, c.halfmove_clock);
    EXPECT_TRUE(board_is_ok(&board));
}

INSTANTIATE_TEST_SUITE_P(Cases, FenAccepted, ::testing::ValuesIn(accepted_cases),
                         case_name<accepted_case_t>);

TEST_F(Fen, ClockFillsHistoryWithZeros) {
    board.key_history_len = 0;
    // Filling the history with ones first proves that the zeros checked below were written by
    // board_from_fen and were not already in memory.
    for (uint64_t& key : board.key_history) key = 0xFFFFFFFFFFFFFFFFULL;
    board_from_fen(&board, "4k3/8/8/8/8/8/8/4K3 w - - 37 80");
    EXPECT_EQ(board.key_history_len, 37);
    for (int32_t i = 0; i < 37; i++) EXPECT_EQ(board.key_history[i], 0ULL) << i;
}

// After e2e4 no black pawn stands on d4 or f4, so the e3 field must leave the same key as a dash.
TEST_F(Fen, EnPassantFieldWithoutCapturerAddsNoKeyTerm) {
    board_t plain;
    board_from_fen(&board, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    board_from_fen(&plain, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(board.ep_target, 0);
    EXPECT_EQ(board.position_key, plain.position_key);
    EXPECT_EQ(board.position_key, 0x823C9B50FD114196ULL);
}

// The published PolyGlot keys, each position written as FEN.
struct key_case_t {
    const char* fen;
    uint64_t key;
};

TEST_F(Fen, PolyglotKeysOfPublishedPositions) {
    // The en-passant term counts only when a capture is possible. The d6 of the second line adds
    // nothing, since White has no pawn on c5 or e5; f6 in the fourth line does, with a white pawn
    // on e5, and so does c3 in the seventh, with a black pawn on b4.
    const key_case_t cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0x463B96181691FC9CULL},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756B94461C50FB0ULL},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", 0x662FAFB965DB29D4ULL},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22A48B5A8E47FF78ULL},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3", 0x652A607CA3F242C1ULL},
        {"rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4", 0x00FDD303C946BDD9ULL},
        {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3", 0x3C8123EA7B067637ULL},
        {"rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4", 0x5C3F9B829B279560ULL},
    };
    for (const key_case_t& c : cases) {
        board_from_fen(&board, c.fen);
        EXPECT_EQ(board.position_key, c.key) << c.fen;
    }
}

// Both boards hold two kings, a white pawn and a black knight, on different squares and with
// different sides to move. Only the composition key may match.
TEST_F(Fen, CompositionKeyIgnoresPlaces) {
    board_t other;
    board_from_fen(&board, "4k3/2n5/8/8/8/8/1P6/4K3 w - - 0 1");
    board_from_fen(&other, "4k3/8/8/5n2/8/6P1/8/K7 b - - 0 1");
    EXPECT_EQ(board.composition_key, other.composition_key);
    EXPECT_NE(board.position_key, other.position_key);
    EXPECT_NE(board.pawn_layout_key, other.pawn_layout_key);
}

TEST_F(Fen, TenWhiteBishopsWarnTwiceAndAreAccepted) {
    ::testing::internal::CaptureStdout();
    // The warnings go to standard output, unlike the fatal messages, and set-up carries on to a
    // complete board. Comparing the whole text also fixes their number at two.
    board_from_fen(&board, "4k3/8/8/8/8/1BBBBB2/BBBBB3/4K3 w - - 0 1");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "illegal position!\nillegal position!\n");
    EXPECT_EQ(board.kind_count[kind_white_bishop], 10);
    EXPECT_TRUE(board_is_ok(&board));
}

TEST_F(Fen, PieceListsOrderedByGradeThenSquare) {
    // The back rank is shuffled so that square order alone would put the a1 knight first. The list
    // must still start with the king on e1 and end with the knights on a1 and h1.
    board_from_fen(&board, "4k3/8/8/8/8/8/8/NBRQKRBN w - - 0 1");
    const int32_t expected[] = {square_e1, square_d1, square_c1, square_f1, square_b1,
                                square_g1, square_a1, square_h1, 0};
    for (int32_t i = 0; i < 9; i++) EXPECT_EQ(board.piece_list[0][i], expected[i]) << i;
    // slot is the inverse of piece_list: each square leads back to its own index.
    for (int32_t i = 0; i < 8; i++) EXPECT_EQ(board.slot[expected[i]], i) << i;
}

struct refused_case_t {
    const char* name;
    std::string fen;
    std::string message;
};

// Anchored: the message must be all the process writes to standard error,
// so a sanitizer report before it fails the case.
std::string bad_at(int32_t position) {
    // EXPECT_EXIT matches a regular expression, so the parentheses need a backslash, doubled
    // inside the literal. The position is a character index that starts at 0.
    return "^board_from_fen\\(\\): bad FEN \\(pos=" + std::to_string(position) + "\\)\n$";
}
// Used for text that parses to the end but gives an unusable board. It must stay above
// refused_cases, whose entries copy it while the file's globals are initialised in order.
const std::string illegal = "^board_init_list\\(\\): illegal position\n$";

// Printing the name keeps the raw high bytes of some FEN strings out of the test output.
void PrintTo(const refused_case_t& c, std::ostream* os) {
    *os << c.name;
}

class FenRefused : public ::testing::TestWithParam<refused_case_t> {
   protected:
    void SetUp() override {
        test_tables_init();
        // The threadsafe style starts the test program again for the child process and runs the
        // test from its beginning, so SetUp prepares the tables there too.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_P(FenRefused, EndsWithMessageAndExitCode1) {
    const refused_case_t& c = GetParam();
    board_t board;
    // Only a regular exit with code 1 passes; death by a signal does not.
    EXPECT_EXIT(board_from_fen(&board, c.fen.c_str()), ::testing::ExitedWithCode(1), c.message);
}

// The expected position is that of the first character that cannot be accepted. In "4k4/" the
// first two characters fill five squares, so the second 4, at index 2, would make nine. Where the
// text ends too soon, it is the index of the terminator: "4k3/8/8/8/8/8/8/4K2" has 19 characters
// and reports 19. The literals with high bytes are split because a hex escape would swallow a
// following digit.
const refused_case_t refused_cases[] = {
    {"empty text", "", bad_at(0)},
    {"digit nine", "9/8/8/8/8/8/8/8 w - -", bad_at(0)},
    {"digit zero", "0/8/8/8/8/8/8/8 w - -", bad_at(0)},
    {"nine squares by a digit", "4k4/8/8/8/8/8/8/4K3 w - -", bad_at(2)},
    {"nine squares by letters", "ppppppppp/8/8/8/8/8/8/4K3 w - -", bad_at(8)},
    {"short rank meets slash", "4k2/8/8/8/8/8/8/4K3 w - -", bad_at(3)},
    {"full rank then letter", "4k3/8/8/8/8/8/8/44K w - -", bad_at(18)},
    {"rank 1 ends early", "4k3/8/8/8/8/8/8/4K2", bad_at(19)},
    {"no side to move", "4k3/8/8/8/8/8/8/4K3", bad_at(19)},
    {"bad side letter", "4k3/8/8/8/8/8/8/4K3 x - -", bad_at(20)},
    {"side then end", "4k3/8/8/8/8/8/8/4K3 w", bad_at(21)},
    {"castling then end", "4k3/8/8/8/8/8/8/4K3 w -", bad_at(23)},
    {"en passant missing", "4k3/8/8/8/8/8/8/4K3 w - ", bad_at(24)},
    {"two spaces before side", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR  w KQkq - 0 1",
     bad_at(44)},
    {"castling out of order", "4k3/8/8/8/8/8/8/4K3 b qk - 0 1", bad_at(23)},
    {"castling repeated", "4k3/8/8/8/8/8/8/4K3 b KK - 0 1", bad_at(23)},
    {"en passant wrong rank for black", "4k3/8/8/8/3Pp3/8/8/4K3 b - d6 0 1", bad_at(28)},
    {"en passant bad file", "4k3/8/8/8/8/8/8/4K3 w - i6 0 1", bad_at(24)},
    {"en passant file then end", "4k3/8/8/8/8/8/8/4K3 w - e", bad_at(25)},
    {"high byte in placement",
     "4k3/8/8/\xC3\xA9"
     "8/8/8/8/4K3 w - -",
     bad_at(8)},
    {"high byte as side", "4k3/8/8/8/8/8/8/4K3 \xFF - -", bad_at(20)},
    {"high byte in castling", "4k3/8/8/8/8/8/8/4K3 w \xFF -", bad_at(22)},
    {"high byte as en passant",
     "4k3/8/8/8/8/8/8/4K3 w - \xE4"
     "6",
     bad_at(24)},
    {"no king", "8/8/8/8/8/8/8/8 w - -", illegal},
    {"third king", "4k3/8/8/8/8/8/8/3KK3 w - -", illegal},
    {"white pawn on h8", "4k2P/8/8/8/8/8/8/4K3 w - -", illegal},
    {"black pawn on a1", "4k3/8/8/8/8/8/8/p3K3 w - -", illegal},
    {"nine pawns", "4k3/8/8/8/8/7P/PPPPPPPP/4K3 w - -", illegal},
    {"seventeen men", "4k3/8/8/8/7N/NNNNNNNN/PPPPPPPP/4K3 w - -", illegal},
    {"side not to move in check", "4k3/8/8/8/8/8/8/4K2r b - - 0 1", illegal},
    {"king attacked by a pawn", "8/8/8/8/8/5k2/4P3/4K3 w - - 0 1", illegal},
    {"three checkers", "4r2k/8/8/8/1b6/3n4/8/4K3 w - - 0 1", illegal},
};

INSTANTIATE_TEST_SUITE_P(Cases, FenRefused, ::testing::ValuesIn(refused_cases),
                         case_name<refused_case_t>);

}  // namespace
