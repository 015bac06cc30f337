// The command parsers in process: "go" limits and time allocation,
// "position" with its move list, "setoption" and the thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine_oracle.h"
#include "option.h"
#include "posix.h"
#include "probe.h"
#include "protocol.h"
#include "search.h"

namespace {

// Feeds command lines straight to parse_go_limits, parse_position and parse_setoption and checks
// what they leave behind. The results land in globals: search_request, protocol_hold_move, the
// option values, thread_count and egbb_available. Most tests walk a table of lines, and since
// globals carry over from one row to the next, a row has to set or overwrite whatever its checks
// depend on. Bad input is expected to be ignored, bounded or cut off, except for a "go" keyword
// without its argument, which ends the process.
const char start_fen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class Commands : public ::testing::Test {
   protected:
    // Resets the options, the thread count and the board only. The other fields of search_request
    // keep what an earlier test left in them, so a test may read them only after a parser has run.
    void SetUp() override {
        oracle_init();
        option_init();
        thread_count = 1;
        board_from_fen(&search_request.board, start_fen);
    }

    // The parsers take a writable char*, so each line is copied into a buffer of its own with a
    // terminating zero. The buffer is gone when run returns, so nothing a parser stores may point
    // into it.
    static void run(void (*parser)(char*), const std::string& line) {
        std::vector<char> text(line.begin(), line.end());
        text.push_back('\0');
        parser(text.data());
    }
};

// One "go" line with the options in force and the limits it must give. soft and hard are compared
// only if timed is set, and depth_cap only if depth_capped is set; elsewhere their values are
// fillers.
struct GoCase {
    const char* fen;
    const char* go;
    // "0" means that the option sets no limit. In the table a "Search Depth" of 8 brings "go depth
    // 20" down to 8, and a "Search Time" of 10 replaces both the clock and a movetime of 3000.
    const char* depth_option;  // "Search Depth"
    const char* time_option;   // "Search Time"
    bool timed;
    // In seconds, while the numbers in the "go" line are milliseconds. For a fixed time it is five
    // times the hard limit (movetime 5000 gives 25.0 and 5.0), so the hard limit is reached first.
    double soft;
    double hard;
    bool depth_capped;
    // "mate n" becomes a cap of 2n - 1 plies, so mate 2 gives 3, but an explicit depth wins over
    // it. A depth of 0 is a real cap, whereas a negative depth counts as absent.
    int depth_cap;
    bool wait;  // wait_for_stop and the held move
};

// Black to move, with very different clocks in the rows that use it, so reading White's time or
// increment by mistake gives other limits.
const char black_fen[] = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";

// The clock rows work out as 95% of the time less one second, plus the increment for each move
// after this one. The soft limit is that total divided by the moves to go, the hard limit half the
// total, or all of it on the last move. With 60 s, 1 s increment and 10 moves: 57 - 1 + 9 = 65,
// giving 6.5 and 32.5. Moves to go count as 30 if missing, zero, negative or above 30, hence 56 /
// 30 and 28.
const GoCase go_cases[] = {
    {start_fen, "go wtime 60000 btime 60000", "0", "0", true, 56.0 / 30, 28.0, false, 0, false},
    {start_fen, "go wtime 60000 btime 60000 winc 1000 binc 1000 movestogo 10", "0", "0", true, 6.5,
     32.5, false, 0, false},
    {start_fen, "go wtime 10000 movestogo 1", "0", "0", true, 8.5, 8.5, false, 0, false},
    // Inside the one-second reserve only half the increment is spent, and
    // never more than half the clock.
    {start_fen, "go wtime 500 btime 500", "0", "0", true, 0.0, 0.0, false, 0, false},
    {start_fen, "go wtime 900 btime 900 winc 500 binc 500", "0", "0", true, 0.25, 0.25, false, 0,
     false},
    {start_fen, "go wtime 300 btime 300 winc 500 binc 500", "0", "0", true, 0.15, 0.15, false, 0,
     false},
    {start_fen, "go wtime 1000 btime 1000 winc 20 binc 20", "0", "0", true, 0.01, 0.01, false, 0,
     false},
    {start_fen, "go wtime 1200 movestogo 1", "0", "0", true, 0.14, 0.14, false, 0, false},
    {start_fen, "go wtime 1050 btime 1050", "0", "0", true, 0.0, 0.0, false, 0, false},
    {start_fen, "go wtime 0 btime 0 winc 500", "0", "0", true, 0.0, 0.0, false, 0, false},
    {start_fen, "go wtime 2000 btime 2000", "0", "0", true, 0.03, 0.45, false, 0, false},
    {start_fen, "go wtime 2000 btime 2000 movestogo 1", "0", "0", true, 0.9, 0.9, false, 0, false},
    {start_fen, "go wtime 1999 movestogo 1", "0", "0", true, 0.89905, 0.89905, false, 0, false},
    {start_fen, "go movetime 5000 wtime 60000", "0", "0", true, 25.0, 5.0, false, 0, false},
    {start_fen, "go wtime 60000 movestogo 0", "0", "0", true, 56.0 / 30, 28.0, false, 0, false},
    {start_fen, "go wtime 60000 movestogo -4", "0", "0", true, 56.0 / 30, 28.0, false, 0, false},
    {start_fen, "go wtime 60000 movestogo 31", "0", "0", true, 56.0 / 30, 28.0, false, 0, false},
    {start_fen, "go wtime 60000 movestogo 99999999999999999999", "0", "0", true, 56.0 / 30, 28.0,
     false, 0, false},
    {start_fen, "go wtime -3000 btime -3000 winc 1000", "0", "0", false, 0.0, 0.0, false, 0, false},
    {start_fen, "go wtime 60000 winc -500", "0", "0", true, 56.0 / 30, 28.0, false, 0, false},
    {black_fen, "go wtime 1000 btime 60000 winc 9000", "0", "0", true, 56.0 / 30, 28.0, false, 0,
     false},
    {black_fen, "go wtime 60000 binc 1000 btime 60000 movestogo 10", "0", "0", true, 6.5, 32.5,
     false, 0, false},
    {start_fen, "go mate 2", "0", "0", false, 0.0, 0.0, true, 3, false},
    {start_fen, "go depth 0", "0", "0", false, 0.0, 0.0, true, 0, false},
    {start_fen, "go depth 5 mate 2", "0", "0", false, 0.0, 0.0, true, 5, false},
    {start_fen, "go depth -3", "0", "0", false, 0.0, 0.0, false, 0, false},
    {start_fen, "go depth 3 depth 7", "0", "0", false, 0.0, 0.0, true, 7, false},
    {start_fen, "go depth 20", "8", "0", false, 0.0, 0.0, true, 8, false},
    {start_fen, "go wtime 60000", "0", "10", true, 50.0, 10.0, false, 0, false},
    {start_fen, "go nodes 1000", "0", "0", false, 0.0, 0.0, false, 0, false},
    {start_fen, "go searchmoves e2e4 d2d4", "0", "0", false, 0.0, 0.0, false, 0, false},
    {start_fen, "go   infinite   depth   4", "0", "0", false, 0.0, 0.0, true, 4, true},
    {start_fen, "go ponder wtime 60000 btime 60000", "0", "0", true, 56.0 / 30, 28.0, false, 0,
     true},
    {start_fen, "go Depth 5 INFINITE", "0", "0", false, 0.0, 0.0, false, 0, false},
    // A negative move time is absent: the clock counts.
    {start_fen, "go movetime -5 wtime 60000", "0", "0", true, 56.0 / 30, 28.0, false, 0, false},
    {start_fen, "go movetime 0", "0", "0", true, 0.0, 0.0, false, 0, false},
    {start_fen, "go movetime 3000", "0", "10", true, 50.0, 10.0, false, 0, false},
    // A number ends at its first other character; no number reads as 0.
    {start_fen, "go depth 7abc", "0", "0", false, 0.0, 0.0, true, 7, false},
    {start_fen, "go depth +4", "0", "0", false, 0.0, 0.0, true, 4, false},
    {start_fen, "go depth abc", "0", "0", false, 0.0, 0.0, true, 0, false},
    {start_fen, "go depth \t3", "0", "0", false, 0.0, 0.0, true, 0, false},
    {start_fen, "go depth -\t3", "0", "0", false, 0.0, 0.0, true, 0, false},
    {start_fen, "go wtime 1.5e9", "0", "0", true, 0.0, 0.0, false, 0, false},
};

TEST_F(Commands, GoLimitsAndTimeAllocation) {
    for (const GoCase& c : go_cases) {
        SCOPED_TRACE(std::string(c.go) + " (Search Depth " + c.depth_option + ", Search Time " +
                     c.time_option + ")");
        board_from_fen(&search_request.board, c.fen);
        // Options outlast a row, so both are set every time, "0" included.
        option_set("Search Depth", c.depth_option);
        option_set("Search Time", c.time_option);
        // Starts from the opposite of the expected value, so a parser that leaves the flag
        // untouched fails.
        protocol_hold_move = !c.wait;  // must be set either way
        run(parse_go_limits, c.go);
        EXPECT_EQ(search_request.timed, c.timed);
        if (c.timed) {
            // Limits such as 56 / 30 have no exact double, hence the tolerance.
            EXPECT_NEAR(search_request.soft_limit, c.soft, 1e-9);
            EXPECT_NEAR(search_request.hard_limit, c.hard, 1e-9);
        }
        EXPECT_EQ(search_request.depth_capped, c.depth_capped);
        if (c.depth_capped) {
            EXPECT_EQ(search_request.depth_cap, c.depth_cap);
        }
        EXPECT_EQ(search_request.wait_for_stop, c.wait);
        EXPECT_EQ(protocol_hold_move, c.wait);
    }
}

TEST_F(Commands, GoNumbersSaturateAndDepthsAreBounded) {
    // These are numbers beyond 32 or 64 bits, and some that fit but overflow later: mate
    // 2147483647 would need a cap of 4294967293. Only the sign and finiteness of the results are
    // checked, not the exact bound.
    const char* lines[] = {
        "go depth 99999999999999999999",
        "go mate 99999999999",
        "go mate 2147483647",
        "go depth 2147483648",
        "go wtime 99999999999999999999 btime 1",
        "go movetime 99999999999999999999",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        run(parse_go_limits, line);
        if (search_request.depth_capped) {
            EXPECT_GT(search_request.depth_cap, 0);  // no wrap to a negative cap
        }
        if (search_request.timed) {
            EXPECT_TRUE(std::isfinite(search_request.hard_limit));
            EXPECT_GT(search_request.hard_limit, 0.0);
            EXPECT_GE(search_request.soft_limit, 0.0);
        }
    }
}

TEST_F(Commands, GoKeywordWithoutItsArgumentIsFatal) {
    for (const char* line : {"go depth", "go infinite wtime", "go nodes", "go movestogo"}) {
        // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test
        // program. It wants status 1 and matches the pattern against stderr. "go nodes" is fatal
        // as well, although a node count sets no time or depth limit.
        EXPECT_EXIT(run(parse_go_limits, line), ::testing::ExitedWithCode(1),
                    "^parse_go\\(\\): missing argument\n$")
            << line;
    }
}

struct PositionCase {
    const char* line;
    // Compared by key, side to move, castling rights and board content. The two move counters at
    // the end of the FEN are not compared.
    const char* expected_fen;  // the position the line must set up
};

// A refused move also drops everything after it, even moves that would be legal: in "e2e4 d2d4
// e7e5" White's second move comes on Black's turn, so e7e5 is not played either. Promotions need
// their lower-case letter, so both "a7a8Q" and a bare "a7a8" are refused.
const PositionCase position_cases[] = {
    {"position startpos", start_fen},
    {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1",
     "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4"},
    {"position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1 moves e8c8 e1g1",
     "2kr3r/8/8/8/8/8/8/R4RK1 b - - 2 2"},
    // The rook on d8 guards d1: castling long is no legal move.
    {"position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1 moves e8c8 e1c1 h8h1",
     "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
    {"position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2 moves e5d6",
     "4k3/8/3P4/8/8/8/8/4K3 b - - 0 2"},
    {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8q", "Q7/7k/8/8/8/8/8/K7 b - - 0 1"},
    {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8n", "N7/7k/8/8/8/8/8/K7 b - - 0 1"},
    {"position fen 1r5k/P7/8/8/8/8/8/K7 w - - 0 1 moves a7b8r", "1R5k/8/8/8/8/8/8/K7 b - - 0 1"},
    {"position startpos moves   e2e4     e7e5  ",
     "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
    // Without "fen " the start position, whatever the line says.
    {"position moves e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
    {"position startpos fenx", start_fen},
    // The first text that is malformed or not legal ends the list there.
    {"position startpos moves e2e4 e7e9 d2d4",
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
    {"position startpos moves e2e4 E7E5",
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
    {"position startpos moves e2e4 e7e5x",
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
    {"position startpos moves e2e4 e7",
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
    {"position startpos moves e2e4 e7e6e5",
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
    {"position startpos moves e2e4 d2d4 e7e5",
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
    {"position startpos moves e2e4 e5e4",
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
    {"position startpos moves e1g1", start_fen},
    {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8Q", "8/P6k/8/8/8/8/8/K7 w - - 0 1"},
    {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8", "8/P6k/8/8/8/8/8/K7 w - - 0 1"},
    {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1 e8e7 g1h1",
     "8/4k3/8/8/8/8/8/5R1K b - - 3 2"},
};

TEST_F(Commands, PositionSetsTheBoardAndStopsAtTheFirstBadMove) {
    for (const PositionCase& c : position_cases) {
        SCOPED_TRACE(c.line);
        run(parse_position, c.line);
        board_t expected;
        board_from_fen(&expected, c.expected_fen);
        // The FEN expected after e2e4 names no en passant square, so the key must match that of a
        // position without one when no black pawn could capture there.
        EXPECT_EQ(search_request.board.position_key, expected.position_key);
        EXPECT_EQ(search_request.board.side_to_move, expected.side_to_move);
        EXPECT_EQ(search_request.board.castle_rights, expected.castle_rights);
        // Compares the cells themselves, so the test does not rest on the key alone.
        EXPECT_EQ(
            std::memcmp(search_request.board.content, expected.content, sizeof(expected.content)),
            0);
        // Making moves updates the derived fields step by step; this checks them against the board
        // after the whole list.
        EXPECT_TRUE(board_is_ok(&search_request.board));
    }
}

TEST_F(Commands, LongGameKeepsItsHistoryInsideTheRecord) {
    std::string line = "position startpos moves";
    // Each round brings both knights home, so the position before the last move is the start
    // position again. Knight moves never reset the halfmove clock, so until the closing pawn move
    // nothing in the game itself allows the key history to be cut.
    for (int i = 0; i < 2500; i++) line += " g1f3 g8f6 f3g1 f6g8";  // 10000 moves
    line += " e2e4";
    run(parse_position, line);
    board_t expected;
    board_from_fen(&expected, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(search_request.board.position_key, expected.position_key);
    // A parser that stored one key per move without trimming would run past the array's end here
    // if the game is longer than its capacity.
    EXPECT_LE(search_request.board.key_history_len, key_history_capacity);
    EXPECT_TRUE(board_is_ok(&search_request.board));
}

TEST_F(Commands, SetoptionNameAndValue) {
    struct Case {
        const char* line;
        const char* option;
        const char* value;  // expected text afterwards
    };
    // Option names match in any letter case but otherwise exactly, blanks included. The value is
    // everything after the first "value ", so its own leading and trailing blanks stay, and a
    // second "value" is plain text. Rows that expect "32" for Hash are refused lines that leave
    // the default in place.
    const Case cases[] = {
        {"setoption name Hash value 64", "Hash", "64"},
        {"setoption name hash value 128", "Hash", "128"},
        {"setoption name BookFile value  my book.bin ", "BookFile", " my book.bin "},
        {"setoption name Bitbases Cache Size value 32", "Bitbases Cache Size", "32"},
        {"setoption name Hash value", "Hash", "32"},      // no "value " with its blank
        {"setoption value 64 name Hash", "Hash", "32"},   // "value " before "name "
        {"setoption name Hash  value 64", "Hash", "32"},  // the name is "Hash " then
        {"setoption name Hashes value 64", "Hash", "32"},
        {"setoption name Search Time value 7 value 9", "Search Time", "7 value 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Brings the defaults back, so a Hash of 64 or 128 from an earlier row cannot hide or fake
        // a refused line.
        option_init();
        run(parse_setoption, c.line);
        EXPECT_STREQ(option_get_string(c.option), c.value);
    }
}

TEST_F(Commands, MaxThreadsKeepsTheCountInRange) {
    // The expected counts depend on the machine: with a single processor even "2" must give 1.
    const int processors = std::min(posix_processor_count(), max_threads);
    struct Case {
        const char* value;
        int count;
    };
    // Text that is no number reads as 0 and is raised to 1 like the negative value. The last value
    // does not fit in 32 bits and must end at the upper bound instead of wrapping.
    const Case cases[] = {
        {"1", 1},
        {"2", std::min(2, processors)},
        {"0", 1},
        {"-7", 1},
        {"abc", 1},
        {"16", processors},
        {"100000", processors},
        {"99999999999", processors},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        run(parse_setoption, std::string("setoption name Max threads value ") + c.value);
        // Read directly after the parser, so the option has to take effect at once and not at the
        // next search.
        EXPECT_EQ(thread_count, c.count);
    }
    init_threads(false);
    EXPECT_EQ(thread_count, processors);
}

TEST_F(Commands, FailedBitbaseReloadIsNoticedAndNotFatal) {
    // Setting the path triggers the reload inside the parser, so the capture has to begin before
    // it. The comparison is exact: nothing else may be printed on stdout.
    testing::internal::CaptureStdout();
    run(parse_setoption, "setoption name Bitbases Path value /nonexistent/velkor/");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "EgbbProbe not Loaded!\n");
    // That this line is reached at all shows that a failed load does not end the process; the flag
    // must then report the bitbases as unavailable.
    EXPECT_FALSE(egbb_available);
}

}  // namespace
