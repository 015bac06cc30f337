// The node and root searches: mates and draws scored exactly, progress lines in
// their formats with legal variations, MultiPV, determinism, and the pieces of
// the node (check test, extensions, passed-pawn test, draw rules, quiescence,
// variation storing, killer and history updates).

#include "search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "eval.h"
#include "material.h"
#include "move_evasion.h"
#include "move_legal.h"
#include "move_test_support.h"
#include "option.h"
#include "posix.h"
#include "protocol.h"
#include "protocol_lines.h"
#include "search_full.h"
#include "trans.h"
#include "util.h"

namespace {

// Shared by all the tests: capture appends to it, and whoever starts a search or a display empties
// it first, or lines of an earlier run would be counted.
std::vector<std::string> sent;
// Stores a copy of the text, so the sender may reuse its buffer after the call.
void capture(const char* line) {
    sent.emplace_back(line);
}

// The flag makes repeated calls harmless, so the option and table setup happens once per process.
// The transposition table is initialised before it is given its 4 MB.
void engine_init() {
    static bool done = false;
    if (done) return;
    done = true;
    test_eval_tables_init();
    option_init();
    trans_init(&trans_table);
    trans_alloc_mb(&trans_table, 4);
    thread_count = 1;
}

// Sets the request's position from a FEN and UCI moves.
void set_position(const char* fen, const std::vector<std::string>& moves = {}) {
    // The undo records are dropped because these moves are never taken back; their keys stay in
    // the board's history, where the repetition tests need them. A failed ASSERT here leaves only
    // this helper, and the calling test goes on.
    board_from_fen(&search_request.board, fen);
    for (const std::string& text : moves) {
        const move_code_t move = move_from_uci(&search_request.board, text.c_str());
        ASSERT_NE(move, no_move) << text;
        undo_record_t undo;
        move_do(&search_request.board, move, &undo);
    }
}

struct search_result {
    std::vector<std::string> lines;
    std::string best;
    uint64_t nodes;
};

// A fixed-depth search of the request's position on one thread, fresh table.
search_result search_to_depth(int depth) {
    // Both clearings come before the run so that nothing learnt by an earlier search changes the
    // result; the repeat test compares node counts and relies on this. The cap is set after
    // search_clear, so whatever that resets cannot remove it.
    trans_clear(&trans_table);
    search_clear();
    search_request.depth_capped = true;
    search_request.depth_cap = depth;
    sent.clear();
    send_capture_hook = capture;
    // The runner takes a plain function without arguments, so the position, the cap and the
    // results all pass through globals.
    EXPECT_TRUE(posix_run_with_large_stack(search_single));
    send_capture_hook = nullptr;
    search_result result{sent, "", thread_state[0].nodes.get()};
    // A move of 0 means that the root filed no line, as in mate or stalemate, and best then stays
    // empty.
    if (best_lines[0][0].move != 0) result.best = move_text(best_lines[0][0].move);
    return result;
}

// Progress lines come in order of depth, so the last match is the final word of the search.
// Returns an empty string when no line has the prefix.
std::string last_line_of(const std::vector<std::string>& lines, const std::string& prefix) {
    std::string found;
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0) found = line;
    return found;
}

// Gives the kind and number only, such as "cp 35" or "mate -1". A following lowerbound or
// upperbound is left out, and a line without a score gives an empty string.
std::string score_of(const std::string& line) {
    const std::regex pattern(" score ((cp|mate) -?[0-9]+)");
    std::smatch match;
    if (!std::regex_search(line, match, pattern)) return "";
    return match[1];
}

// Splits everything after the first occurrence of the key, to the end of the line. Callers pass "
// pv " with its leading blank, because "pv " alone would already match inside "multipv ".
std::vector<std::string> words_after(const std::string& line, const std::string& key) {
    const size_t at = line.find(key);
    std::vector<std::string> words;
    if (at == std::string::npos) return words;
    std::istringstream in(line.substr(at + key.size()));
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// Plays the variation from the request's position; false at the first move
// that is not legal there. *board ends after the last move.
bool play_line(const std::vector<std::string>& moves, board_t* board) {
    // Works on the caller's board, so the request's position stays as it was and can be replayed
    // for the next line.
    board_copy(board, &search_request.board);
    for (const std::string& text : moves) {
        const move_code_t move = move_from_uci(board, text.c_str());
        if (move == no_move) return false;
        undo_record_t undo;
        move_do(board, move, &undo);
    }
    return true;
}

// Counts fully legal moves, so 0 means mate or stalemate.
int legal_count(board_t* board) {
    move_list_t list;
    gen_legal_moves(&list, board);
    return list.count;
}

// The side to move mates within `moves` of its moves, by brute force.
bool mate_within(board_t* board, int moves) {
    move_list_t list;
    gen_legal_moves(&list, board);
    for (int i = 0; i < list.count; i++) {
        undo_record_t undo;
        move_do(board, list.moves[i], &undo);
        // A mate on the board ends the search of this move. Otherwise the move counts only if
        // every reply still allows a mate with one move fewer.
        bool mates = board_is_mate(board);
        if (!mates && moves > 1) {
            move_list_t replies;
            gen_legal_moves(&replies, board);
            // Starting from replies.count > 0 keeps stalemate out: with no replies the loop would
            // not run, and an untouched true would pass for a forced mate.
            mates = replies.count > 0;
            for (int j = 0; j < replies.count && mates; j++) {
                undo_record_t reply_undo;
                move_do(board, replies.moves[j], &reply_undo);
                // One level of recursion covers a move and a reply, so the depth falls by one move
                // here. A single reply that escapes ends the loop, after it has been taken back.
                mates = mate_within(board, moves - 1);
                move_undo(board, replies.moves[j], &reply_undo);
            }
        }
        // Taken back before the result is looked at, so the board is restored on success as well
        // as on failure.
        move_undo(board, list.moves[i], &undo);
        if (mates) return true;
    }
    return false;
}

// The engine is set up once for the suite, while the options that tests change are reset around
// each one. TearDown also runs when an ASSERT leaves a test early, so no hook or MultiPV value
// leaks into the next.
class SearchTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { engine_init(); }
    void SetUp() override {
        thread_count = 1;
        option_set("MultiPV", "1");
    }
    void TearDown() override {
        option_set("MultiPV", "1");
        send_capture_hook = nullptr;
    }
};

// ---------------------------------------------------------------------------
// Mates and draws through the whole search
// ---------------------------------------------------------------------------

struct mate_case {
    const char* name;
    const char* fen;
    // For the side that mates in n this is 2n + 1 plies, two more than the mating line itself: 3,
    // 5 and 7 for mates in 1, 2 and 3.
    int depth;
    int mate;  // moves to mate; negative: the side to move is mated
};

// The last case has its clock at 99, so the mating move is also the hundredth half-move, and mate
// has to take precedence over the fifty-move draw. In the mated case Black has only pawn moves,
// and each one allows a mate in one.
const mate_case mate_cases[] = {
    {"back rank mate in 1", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 3, 1},
    {"knight sacrifice mate in 2",
     "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 5, 2},
    {"king hunt mate in 3", "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 7, 3},
    {"mated in 1 whatever it plays", "7k/p7/6QK/8/8/8/8/8 b - - 0 1", 4, -1},
    {"mate on the hundredth half-move", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 99 150", 3, 1},
};

TEST_F(SearchTest, MatesAreScoredExactlyWithALegalMatingLine) {
    for (const mate_case& c : mate_cases) {
        SCOPED_TRACE(c.name);
        set_position(c.fen);
        const search_result result = search_to_depth(c.depth);
        const std::string line = last_line_of(result.lines, "info multipv 1 ");
        EXPECT_EQ(score_of(line), "mate " + std::to_string(c.mate)) << line;

        const std::vector<std::string> pv = words_after(line, " pv ");
        // Must hold before pv[0] is read below.
        ASSERT_FALSE(pv.empty()) << line;
        EXPECT_EQ(pv[0], result.best);
        board_t* board = new board_t;
        EXPECT_TRUE(play_line(pv, board)) << line;
        if (c.mate > 0) {
            // The line runs to the mate, and no shorter mate exists.
            EXPECT_EQ(int(pv.size()), 2 * c.mate - 1) << line;
            EXPECT_TRUE(board_is_mate(board)) << line;
            // Nothing is shorter than a mate in 1, so only longer mates are checked. The board
            // stands at the end of the line by now and is copied afresh from the request first.
            if (c.mate > 1) {
                board_copy(board, &search_request.board);
                EXPECT_FALSE(mate_within(board, c.mate - 1));
            }
        } else {
            // Every move of the side to move allows a mate in one.
            board_copy(board, &search_request.board);
            move_list_t list;
            gen_legal_moves(&list, board);
            // With an empty list the loop below would check nothing and the case would pass.
            ASSERT_GT(list.count, 0);
            for (int i = 0; i < list.count; i++) {
                undo_record_t undo;
                move_do(board, list.moves[i], &undo);
                EXPECT_TRUE(mate_within(board, 1)) << move_text(list.moves[i]);
                move_undo(board, list.moves[i], &undo);
            }
        }
        delete board;
    }
}

struct draw_case {
    const char* name;
    const char* fen;
    // Played from the FEN before the search starts, so that the positions passed through are in
    // the history the repetition test looks at.
    std::vector<std::string> moves;
    const char* best;  // "" when any move will do
};

const draw_case draw_cases[] = {
    // Queen against king, but every move reaches the hundredth half-move without mate.
    {"fifty-move rule", "8/8/8/2k5/8/8/8/3QK3 w - - 99 150", {}, ""},
    // Queen and rook up; only stepping back to h8 repeats the first position.
    {"repetition of a position of the game",
     "7k/8/8/8/8/8/8/R2Q2K1 w - - 0 1",
     {"d1d2", "h8g8", "d2d1"},
     "g8h8"},
};

// Both positions are won on material, so only a draw rule can bring the score to 0. In the second,
// Black is to move after d2d1, and g8h8 brings back the first position with White to move; one
// earlier occurrence is enough for the search to count it as a draw.
TEST_F(SearchTest, FiftyMoveRuleAndRepetitionsScoreZero) {
    for (const draw_case& c : draw_cases) {
        SCOPED_TRACE(c.name);
        set_position(c.fen, c.moves);
        const search_result result = search_to_depth(6);
        const std::string line = last_line_of(result.lines, "info multipv 1 ");
        EXPECT_EQ(score_of(line), "cp 0") << line;
        // An empty string marks a case where all moves draw alike, so the choice is left open.
        if (*c.best != '\0') {
            EXPECT_EQ(result.best, c.best);
        }
    }
}

TEST_F(SearchTest, AGameHistoryNearItsCapacityIsSearchedWithinIt) {
    // The repetition case after 4088 plies of shuffling, played without any
    // trimming, so the history is a few entries short of its capacity.
    set_position("7k/8/8/8/8/8/8/R2Q2K1 w - - 0 1");
    board_t* board = &search_request.board;
    const char* cycle[4] = {"d1d2", "h8g8", "d2d1", "g8h8"};
    // 4088 is 1022 whole cycles, so the three extra plies end on d2d1. Black is then to move with
    // g8h8 available, just as in the short repetition case.
    for (int i = 0; i < 4088 + 3; i++) {
        const move_code_t move = move_from_uci(board, cycle[i % 4]);
        undo_record_t undo;
        move_do(board, move, &undo);
    }
    // One key per ply shows that playing moves trimmed nothing. If this fails, the search below is
    // no longer tested close to the limit.
    ASSERT_EQ(board->key_history_len, 4091);
    // Left alone, the clock would stand far above 100 and the fifty-move rule would give 0 by
    // itself. At 7 it is out of the way, yet it still reaches back over the four-ply cycle, so the
    // score must come from the repetition.
    board->halfmove_clock = 7;  // as if the shuffling began after a capture
    const search_result result = search_to_depth(6);
    EXPECT_EQ(score_of(last_line_of(result.lines, "info multipv 1 ")), "cp 0");
    EXPECT_EQ(result.best, "g8h8");
}

TEST_F(SearchTest, WithoutTheFiftyMoveClockTheQueenWins) {
    // The control of the fifty-move case: the same position scores far above 0.
    set_position("8/8/8/2k5/8/8/8/3QK3 w - - 0 150");
    const search_result result = search_to_depth(4);
    const std::string score = score_of(last_line_of(result.lines, "info multipv 1 "));
    // A mate score would have no number at offset 3, so std::stoi may run only once the score is
    // known to be in centipawns.
    ASSERT_EQ(score.compare(0, 3, "cp "), 0) << score;
    EXPECT_GT(std::stoi(score.substr(3)), 500);
}

// The first position is mate and the second stalemate. In both the root must return without
// sending a line, and slot 0 must keep depth 0 and move 0, which search_to_depth reads as no move.
TEST_F(SearchTest, NoLegalMovePrintsNothingAndFilesNothing) {
    for (const char* fen : {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "k7/8/1Q6/8/8/8/8/K7 b - - 0 1"}) {
        SCOPED_TRACE(fen);
        set_position(fen);
        const search_result result = search_to_depth(5);
        EXPECT_TRUE(result.lines.empty());
        EXPECT_EQ(best_lines[0][0].depth, 0);
        EXPECT_EQ(best_lines[0][0].move, 0);
    }
}

TEST_F(SearchTest, OneLegalMoveEndsAfterDepthFour) {
    // Black's king has a single move; no depth limit is given.
    set_position("7k/8/6K1/8/8/8/8/6R1 b - - 0 1");
    // The king on h8 can go only to g8: White's king covers g7 and h7, and also shields g8 from
    // the rook on g1.
    ASSERT_EQ(legal_count(&search_request.board), 1);
    // Repeats the steps of search_to_depth by hand, because that helper sets a depth cap and here
    // the search must stop by itself.
    trans_clear(&trans_table);
    search_clear();
    sent.clear();
    send_capture_hook = capture;
    ASSERT_TRUE(posix_run_with_large_stack(search_single));
    send_capture_hook = nullptr;
    // The 14 characters reach the first letter of "seldepth", so this matches the summary that
    // closes depth 4 and not the bare "info depth 4" that opens it.
    EXPECT_EQ(last_line_of(sent, "info depth ").compare(0, 14, "info depth 4 s"), 0);
    for (const std::string& line : sent) {
        // Depth 5 must be neither announced nor shown in a variation line, so both forms are
        // looked for.
        EXPECT_NE(line, "info depth 5");
        EXPECT_EQ(line.find(" depth 5 seldepth"), std::string::npos) << line;
    }
}

// ---------------------------------------------------------------------------
// Progress lines
// ---------------------------------------------------------------------------

void expect_lines_well_formed(const std::vector<std::string>& lines) {
    board_t* board = new board_t;
    for (const std::string& line : lines) {
        // Variation lines must match their format and also be playable from the request's
        // position; other lines need only match one of the known formats. The request must
        // therefore still hold the position that was searched.
        if (std::regex_match(line, multipv_line)) {
            EXPECT_TRUE(play_line(words_after(line, " pv "), board)) << "illegal pv: " << line;
            continue;
        }
        EXPECT_TRUE(is_progress_line(line)) << "unknown line: " << line;
    }
    delete board;
}

// Shared by the format, MultiPV and repeat tests, so a change here affects all three.
const char* const format_fens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

TEST_F(SearchTest, EveryProgressLineHasItsFormatAndALegalVariation) {
    for (const char* lines : {"1", "3"}) {
        option_set("MultiPV", lines);
        for (const char* fen : format_fens) {
            SCOPED_TRACE(std::string(fen) + " MultiPV " + lines);
            set_position(fen);
            const search_result result = search_to_depth(7);
            ASSERT_FALSE(result.lines.empty());
            expect_lines_well_formed(result.lines);
            // One "info depth N" and one summary per depth, in order.
            int depth = 0;
            for (const std::string& line : result.lines) {
                if (std::regex_match(line, other_lines[0])) {
                    // The counter rises before the comparison, so a skipped, repeated or misplaced
                    // depth fails at that line. The check after the loop catches depths missing at
                    // the end.
                    EXPECT_EQ(line, "info depth " + std::to_string(++depth));
                }
            }
            EXPECT_EQ(depth, 7);
        }
    }
}

// A raw score and bound with the exact line they must print. The other fields are the fixed
// statistics that file_line_of sets.
struct display_case {
    int score;
    int bound;
    const char* expected;
};

// Mate scores count plies down from 30000 and print as moves, rounded up: 29999 is one ply and
// gives mate 1, 29996 is four plies and gives mate 2, and -29998 is two plies and gives mate -1.
// Centipawn or mate, each exact, lower or upper, makes the six formats.
const display_case display_cases[] = {
    {35, bound_exact,
     "info multipv 1 depth 5 seldepth 9 score cp 35 time 1500 nodes 4321 pv e2e4 e7e5"},
    {-12, bound_at_least,
     "info multipv 1 depth 5 seldepth 9 score cp -12 lowerbound time 1500 nodes 4321 pv e2e4 e7e5"},
    {0, bound_at_most,
     "info multipv 1 depth 5 seldepth 9 score cp 0 upperbound time 1500 nodes 4321 pv e2e4 e7e5"},
    {29999, bound_exact,
     "info multipv 1 depth 5 seldepth 9 score mate 1 time 1500 nodes 4321 pv e2e4 e7e5"},
    {29996, bound_at_least,
     "info multipv 1 depth 5 seldepth 9 score mate 2 lowerbound time 1500 nodes 4321 pv e2e4 e7e5"},
    {-29998, bound_at_most,
     "info multipv 1 depth 5 seldepth 9 score mate -1 upperbound time 1500 nodes 4321 pv e2e4 "
     "e7e5"},
    // The edge itself is no mate score.
    {29744, bound_exact,
     "info multipv 1 depth 5 seldepth 9 score cp 29744 time 1500 nodes 4321 pv e2e4 e7e5"},
};

// Files line `k` of a thread as the root search does, with fixed statistics.
void file_line_of(int thread, int k, int depth, int score, int bound,
                  const std::vector<std::string>& moves) {
    // A scratch board is needed because each move text is turned into a code on the position
    // reached by the moves before it.
    board_t* board = new board_t;
    board_copy(board, &search_request.board);
    best_line_t* line = &best_lines[thread][k];
    line->depth = depth;
    line->score = score;
    line->bound = bound;
    size_t i = 0;
    for (; i < moves.size(); i++) {
        line->pv[i] = move_from_uci(board, moves[i].c_str());
        undo_record_t undo;
        move_do(board, line->pv[i], &undo);
    }
    // The variation ends at a 0 move, so the array must have room for one entry more than there
    // are moves.
    line->pv[i] = 0;
    line->move = line->pv[0];
    delete board;
    thread_state_t* state = &thread_state[thread];
    // The line index and the statistics have to be in place before search_update_best, which works
    // from them and may print at once.
    state->line_index = k;
    state->seldepth = 9;
    state->nodes = 4321;
    state->stopwatch = stopwatch_t{};
    // 1.5 seconds accumulated on a stopwatch that is not otherwise started makes every line read
    // "time 1500".
    state->stopwatch.real_accum = 1.5;
    search_update_best(thread);
}

void file_line(int k, int depth, int score, int bound, const std::vector<std::string>& moves) {
    file_line_of(0, k, depth, score, bound, moves);
}

// An empty display over the start position, the lines it sends captured.
void display_from_start(int multipv_last) {
    // The position is set first because file_line_of parses its moves from it. The hook stays
    // installed for the rest of the test, until TearDown removes it.
    set_position(start_position_fen);
    send_capture_hook = capture;
    search_clear();
    search_clear_display();
    // This is the index of the last line, not a count: 0 asks for one line and 2 for three. It is
    // set after the two clearing calls, so they cannot undo it.
    search_request.multipv_last = multipv_last;
    sent.clear();
}

TEST_F(SearchTest, DisplayedLinesPrintInTheSixFormats) {
    // The display is emptied for each case. Otherwise a filing would be ranked against the line of
    // the case before and might print nothing.
    for (const display_case& c : display_cases) {
        display_from_start(0);
        file_line(0, 5, c.score, c.bound, {"e2e4", "e7e5"});
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], c.expected);
    }
}

TEST_F(SearchTest, DisplayedLinesFollowDepthScoreAndMultiPvRules) {
    display_from_start(2);

    // Depth 1 prints only once its last line is filed.
    file_line(0, 1, 10, bound_exact, {"e2e4"});
    file_line(1, 1, 5, bound_exact, {"d2d4"});
    EXPECT_TRUE(sent.empty());
    // Line index 2 equals multipv_last, so this filing completes depth 1 and all three lines go
    // out together.
    file_line(2, 1, 0, bound_exact, {"g1f3"});
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[2].find("multipv 3 depth 1"), std::string::npos) << sent[2];

    // A deeper line of a move not shown takes the place of the lowest line and
    // ranks above the shallower ones.
    sent.clear();
    // The display held e2e4 at 10, d2d4 at 5 and g1f3 at 0, all of depth 1. Depth 2 puts c2c4 on
    // top, the first two move down a place, g1f3 falls out, and the whole display is sent again.
    file_line(1, 2, 20, bound_exact, {"c2c4"});
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[0].find("score cp 20 time"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("pv c2c4"), std::string::npos) << sent[0];
    EXPECT_NE(sent[1].find("pv e2e4"), std::string::npos) << sent[1];
    EXPECT_NE(sent[2].find("pv d2d4"), std::string::npos) << sent[2];

    // Neither a shallower line nor an equal score at the same depth replaces
    // the line it meets: its move's own, or the lowest.
    sent.clear();
    // The first filing is shallower than c2c4's own line in spite of its 500, the second only
    // equals that line at depth 2 and 20, and the third only equals the lowest line, d2d4 at depth
    // 1 and 5.
    file_line(0, 1, 500, bound_exact, {"c2c4"});
    file_line(0, 2, 20, bound_exact, {"c2c4", "e7e5"});
    file_line(2, 1, 5, bound_exact, {"a2a3"});
    EXPECT_TRUE(sent.empty());
    // The equal filing carried "c2c4 e7e5", so the bare "c2c4" shows that the text was left alone
    // too.
    EXPECT_STREQ(display_lines[0].pv_text, "c2c4");
}

// Where a helper's line 0 and thread 0's MultiPV lines meet, each move keeps
// one displayed line, and the lines stay ranked deepest first, then highest.
TEST_F(SearchTest, DisplayedLinesKeepOneLinePerMoveAcrossThreads) {
    // One call of file_line_of: the filing thread, its line index, depth and score, and the first
    // move. The reply e7e5 is added when it is played.
    struct filing {
        int thread, k, depth, score;
        const char* move;
    };
    struct slot_case {
        const char* name;
        int multipv_last;
        std::vector<filing> filings;
        std::vector<std::string> shown;  // move@depth:score of each displayed line
        std::string bestmove;
    };
    // The common starting display of most cases: e2e4 at 30, d2d4 at 20 and g1f3 at 10, all filed
    // by thread 0 at depth 5.
    const std::vector<filing> depth5 = {
        {0, 0, 5, 30, "e2e4"}, {0, 1, 5, 20, "d2d4"}, {0, 2, 5, 10, "g1f3"}};
    // Appends to a copy, so depth5 is the same for the next case.
    auto with = [&](std::vector<filing> more) {
        std::vector<filing> all = depth5;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Depth ranks before score. In the fourth case c2c4 first scores 5, below the lowest line's
    // 10, then 90 but only at depth 4, and both are dropped; 15 at depth 5 beats g1f3 and takes
    // its place. In the last case 12 at depth 8 merely equals the line shown, while 13 replaces
    // it.
    const slot_case cases[] = {
        {"thread 0's pass 0 meets a move shown lower down",
         2,
         with({{0, 0, 6, 25, "e2e4"}, {0, 0, 6, 40, "d2d4"}}),
         {"d2d4@6:40", "e2e4@6:25", "g1f3@5:10"},
         "bestmove d2d4 ponder e7e5"},
        {"a helper's line replaces its move's line",
         2,
         with({{1, 0, 7, 15, "g1f3"}, {1, 0, 7, 25, "e2e4"}}),
         {"e2e4@7:25", "g1f3@7:15", "d2d4@5:20"},
         "bestmove e2e4 ponder e7e5"},
        {"a shallower line of a move shown deeper is dropped",
         2,
         with({{1, 0, 7, 15, "g1f3"}, {0, 0, 6, 50, "g1f3"}, {0, 1, 6, 45, "d2d4"}}),
         {"g1f3@7:15", "d2d4@6:45", "e2e4@5:30"},
         "bestmove g1f3 ponder e7e5"},
        {"a new move must outrank the lowest line",
         2,
         with({{1, 0, 5, 5, "c2c4"}, {1, 0, 4, 90, "c2c4"}, {0, 2, 5, 15, "c2c4"}}),
         {"e2e4@5:30", "d2d4@5:20", "c2c4@5:15"},
         "bestmove e2e4 ponder e7e5"},
        {"a later pass scoring higher becomes the move played",
         2,
         with({{0, 1, 5, 60, "b1c3"}}),
         {"b1c3@5:60", "e2e4@5:30", "d2d4@5:20"},
         "bestmove b1c3 ponder e7e5"},
        {"one line: an equal line of another thread does not replace it",
         0,
         {{0, 0, 8, 12, "e2e4"}, {3, 0, 8, 12, "d2d4"}, {2, 0, 8, 13, "c2c4"}},
         {"c2c4@8:13"},
         "bestmove c2c4 ponder e7e5"},
    };
    // The filings use thread numbers up to 3, so four threads must count as running.
    thread_count = 4;
    for (const slot_case& c : cases) {
        SCOPED_TRACE(c.name);
        display_from_start(c.multipv_last);
        for (const filing& f : c.filings)
            file_line_of(f.thread, f.k, f.depth, f.score, bound_exact, {f.move, "e7e5"});
        std::vector<std::string> shown;
        // Inclusive, because multipv_last is an index.
        for (int j = 0; j <= c.multipv_last; j++) {
            const display_line_t* d = &display_lines[j];
            shown.push_back(move_text(d->move) + "@" + std::to_string(d->depth) + ":" +
                            std::to_string(d->score));
            EXPECT_EQ(std::string(d->pv_text), move_text(d->move) + " e7e5");
        }
        EXPECT_EQ(shown, c.shown);
        // The last lines printed are the displayed lines, and the reply is line 1's move.
        const size_t lines = size_t(c.multipv_last + 1);
        // Sizes are unsigned, so without this guard the subtraction below would wrap round when
        // too few lines were sent.
        ASSERT_GE(sent.size(), lines);
        for (size_t j = 0; j < lines; j++) {
            const std::string& line = sent[sent.size() - lines + j];
            EXPECT_EQ(line.compare(0, 15, "info multipv " + std::to_string(j + 1) + " "), 0);
            EXPECT_NE(line.find(std::string(" pv ") + display_lines[j].pv_text), std::string::npos);
        }
        // Emptied before the reply, so that the last captured line can only come from
        // send_best_move.
        sent.clear();
        send_best_move();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), c.bestmove);
    }
    // SetUp does this as well, so a test left early does not pass four threads on.
    thread_count = 1;
}

TEST_F(SearchTest, ASearchEndingInDepthOnePrintsOnlyItsUnprintedFirstLine) {
    display_from_start(2);
    file_line(0, 1, 10, bound_exact, {"e2e4"});
    file_line_of(1, 0, 1, 30, bound_exact, {"d2d4"});
    // Three lines were asked for and index 2 was never filed, so depth 1 is incomplete and both
    // lines are held back. Thread 1's 30 already ranks above thread 0's 10.
    EXPECT_TRUE(sent.empty());
    // The first line is what the reply names; the second would show a pass
    // that ranked only some of the moves.
    search_send_display();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("info multipv 1 depth 1 seldepth 9 score cp 30 "), std::string::npos)
        << sent[0];
    EXPECT_NE(sent[0].find(" pv d2d4"), std::string::npos) << sent[0];
    // Nothing new: nothing more.
    sent.clear();
    // The first line has been sent and has not changed since, so a second call must stay silent.
    search_send_display();
    EXPECT_TRUE(sent.empty());
    // A change below the first line alone prints nothing at the end either.
    file_line_of(2, 0, 1, 20, bound_exact, {"g1f3"});
    search_send_display();
    EXPECT_TRUE(sent.empty());
    // The filing did enter the display: 20 lies between d2d4's 30 and e2e4's 10, so g1f3 takes the
    // second slot. Only the printing is withheld.
    EXPECT_EQ(std::string(display_lines[1].pv_text), "g1f3");
}

TEST_F(SearchTest, LinesNoThreadHasFiledAreNotPrinted) {
    display_from_start(2);
    file_line(0, 2, 10, bound_exact, {"e2e4"});
    // Three lines are allowed, but only one slot has been filled, and the empty ones must be
    // passed over. Depth 2 prints at once, without the wait that depth 1 has for its last line.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].compare(0, 15, "info multipv 1 "), 0) << sent[0];
}

TEST_F(SearchTest, ALongVariationIsCutAfterItsLastWholeMove) {
    display_from_start(0);
    // 120 knight moves back and forth: 599 bytes of text, more than fit.
    std::vector<std::string> moves;
    const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 120; i++) moves.push_back(cycle[i % 4]);
    file_line(0, 3, 0, bound_exact, moves);
    const size_t length = std::strlen(display_lines[0].pv_text);
    EXPECT_LT(length, size_t(pv_text_size));
    // One more move needs a blank and four letters, so a text shorter than this would have dropped
    // moves that still fit.
    EXPECT_GE(length, size_t(pv_text_size - 6));
    // A text of n moves has 5n - 1 characters, so 2 moves give 9 and 9 % 5 is 4. A cut inside a
    // move or a blank at the end gives another remainder.
    EXPECT_EQ(length % 5, 4u);  // whole moves, no trailing blank
}

TEST_F(SearchTest, MultiPvThreeGivesDistinctMovesInScoreOrder) {
    option_set("MultiPV", "3");
    for (const char* fen : format_fens) {
        SCOPED_TRACE(fen);
        set_position(fen);
        const search_result result = search_to_depth(6);
        std::set<std::string> first_moves;
        for (int j = 0; j < 3; j++) {
            const display_line_t* line = &display_lines[j];
            // All three lines must come from the last depth; one left over from depth 5 would show
            // here.
            EXPECT_EQ(line->depth, 6);
            // The stored text has no leading " pv ", so it is put in front to reuse words_after.
            // An empty variation makes at(0) throw, which fails the test.
            first_moves.insert(words_after(std::string(" pv ") + line->pv_text, " pv ").at(0));
            if (j > 0) {
                EXPECT_GE(display_lines[j - 1].score, line->score);
            }
        }
        EXPECT_EQ(first_moves.size(), 3u);
        // The last three lines printed are the three displayed lines.
        std::vector<std::string> printed;
        for (const std::string& line : result.lines)
            if (line.compare(0, 13, "info multipv ") == 0) printed.push_back(line);
        // Guards the unsigned subtraction in the loop below.
        ASSERT_GE(printed.size(), 3u);
        for (int j = 0; j < 3; j++) {
            const std::string& line = printed[printed.size() - 3 + j];
            EXPECT_EQ(line.compare(0, 15, "info multipv " + std::to_string(j + 1) + " "), 0)
                << line;
            EXPECT_NE(line.find(std::string(" pv ") + display_lines[j].pv_text), std::string::npos);
        }
    }
}

TEST_F(SearchTest, MultiPvAboveTheMoveCountSearchesEachMoveOnce) {
    option_set("MultiPV", "10");
    set_position("7k/8/8/8/8/8/6PP/7K w - - 0 1");
    // There are five: one or two steps for each pawn, and the king to g1. Ten requested lines must
    // shrink to that number.
    const int moves = legal_count(&search_request.board);
    const search_result result = search_to_depth(3);
    EXPECT_EQ(search_request.multipv_last, moves - 1);
    const std::string line = last_line_of(result.lines, "info multipv ");
    // The compared length of 15 fits a one-digit line number. A position with ten or more moves
    // would need a longer comparison.
    EXPECT_EQ(line.compare(0, 15, "info multipv " + std::to_string(moves) + " "), 0) << line;
}

// ---------------------------------------------------------------------------
// Determinism
// ---------------------------------------------------------------------------

// The multipv lines without their times, which vary from run to run.
std::vector<std::string> timeless(const std::vector<std::string>& lines) {
    // Depth announcements and summaries are dropped altogether. The node counts stay in the text,
    // so the comparison covers them line by line.
    std::vector<std::string> kept;
    const std::regex time(" time [0-9]+");
    for (const std::string& line : lines)
        if (line.compare(0, 13, "info multipv ") == 0)
            kept.push_back(std::regex_replace(line, time, ""));
    return kept;
}

// Rests on the single thread set by SetUp and on the clearing in search_to_depth. State carried
// from the first run into the second would change the node counts even where the move agrees.
TEST_F(SearchTest, AFixedDepthSearchRepeatsItsMoveAndNodeCount) {
    for (const char* fen : format_fens) {
        SCOPED_TRACE(fen);
        set_position(fen);
        const search_result first = search_to_depth(7);
        const search_result second = search_to_depth(7);
        EXPECT_EQ(first.best, second.best);
        EXPECT_EQ(first.nodes, second.nodes);
        EXPECT_EQ(timeless(first.lines), timeless(second.lines));
    }
}

// ---------------------------------------------------------------------------
// The pieces of a node
// ---------------------------------------------------------------------------

struct check_case {
    const char* fen;
    const char* move;
    bool check;
};

// Many checks stand beside a near miss: the rook on a8 gives check along an open rank, but not
// with a knight on b8 in between. Castling checks from f1 a king on f8, but not one on g8.
const check_case check_cases[] = {
    {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4d6", true},
    {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4c5", false},
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", true},
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a7", false},
    {"1n2k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", false},
    // Discovered by a bishop leaving the rook's file.
    {"4k3/8/8/8/4B3/8/8/4R1K1 w - - 0 1", "e4d5", true},
    // A pawn pushed along the file between rook and king uncovers nothing...
    {"4k3/8/8/8/8/4P3/8/4R1K1 w - - 0 1", "e3e4", false},
    // ...but one that captures onto another file does.
    {"4k3/8/8/3p4/4P3/8/8/4R1K1 w - - 0 1", "e4d5", true},
    // The rook of a castling gives the check.
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
    {"6k1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
    // En passant opens the diagonal through the captured pawn's square.
    {"k7/8/8/3pP3/8/8/6B1/4K3 w - d6 0 1", "e5d6", true},
    {"k7/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", false},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", true},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", false},
    {"4k3/8/8/8/8/8/3p4/6K1 b - - 0 1", "d2d1n", false},
    {"8/8/8/8/8/8/3p1k2/7K b - - 0 1", "d2d1q", true},
    // A pawn's direct check, black to move.
    {"8/3p4/8/4K3/8/8/8/7k b - - 0 1", "d7d6", true},
};

TEST_F(SearchTest, MoveGivesCheckFindsDirectAndDiscoveredChecks) {
    for (const check_case& c : check_cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        auto board = board_of(c.fen);
        const move_code_t move = move_from_uci(board.get(), c.move);
        ASSERT_NE(move, no_move);
        // The question is asked before the move is played, so the key taken here shows that the
        // board is the same afterwards.
        const uint64_t key = board->position_key;
        EXPECT_EQ(move_gives_check(move, board.get()), c.check);
        EXPECT_EQ(board->position_key, key);
        // The same answer as playing the move.
        undo_record_t undo;
        move_do(board.get(), move, &undo);
        // After move_do the opponent is to move, so this asks whether his king is attacked, which
        // gives an independent answer to the same question.
        EXPECT_EQ(board_in_check(board.get()), c.check);
    }
}

struct depth_case {
    const char* name;
    const char* fen;
    const char* move;
    bool single_reply;
    bool pv_node;
    // Tells the function that a capture has already been extended; the recapture case shows that a
    // second one then gets no extra ply.
    bool capture_extended;
    int expected;  // child depth from depth 5
    bool child_flag;
};

// From depth 5 a plain move gives a child depth of 4, and an extension gives the ply back, so 5.
// The losing check puts the knight where the c7 pawn can take it: it is extended on the PV and not
// off it. Only a capture extension sets the child's flag.
const depth_case depth_cases[] = {
    {"safe check off the PV", "4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4d6", false, false, false, 5,
     false},
    {"losing check off the PV", "4k3/2p5/8/8/4N3/8/8/4K3 w - - 0 1", "e4d6", false, false, false, 4,
     false},
    {"losing check on the PV", "4k3/2p5/8/8/4N3/8/8/4K3 w - - 0 1", "e4d6", false, true, false, 5,
     false},
    {"quiet move off the PV", "4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4c5", false, false, false, 4,
     false},
    {"single reply", "4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4c5", true, false, false, 5, false},
    {"last rook into a small ending", "4k3/8/8/8/8/8/3r4/3RK1N1 w - - 0 1", "d1d2", false, true,
     false, 5, false},
    {"last rook off the PV", "4k3/8/8/8/8/8/3r4/3RK1N1 w - - 0 1", "d1d2", false, false, false, 4,
     false},
    {"winning capture on the PV", "4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", false, true, false, 5,
     true},
    {"recapture after a capture extension", "4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", false, true,
     true, 4, false},
    {"losing capture on the PV", "4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", false, true, false,
     4, false},
    {"en passant is no capture extension", "4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", false,
     true, false, 4, false},
    {"passed pawn on the PV", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "a2a4", false, true, false, 5,
     false},
    {"passed pawn off the PV", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "a2a4", false, false, false, 4,
     false},
};

TEST_F(SearchTest, NewDepthExtendsChecksRepliesPassersAndCaptures) {
    for (const depth_case& c : depth_cases) {
        SCOPED_TRACE(c.name);
        auto board = board_of(c.fen);
        const move_code_t move = move_from_uci(board.get(), c.move);
        ASSERT_NE(move, no_move);
        // Starts as the opposite of what is expected, so a function that never writes the flag
        // fails in every case.
        bool flag = !c.child_flag;
        EXPECT_EQ(full_new_depth(5, move, board.get(), c.single_reply, c.pv_node,
                                 c.capture_extended, &flag),
                  c.expected);
        EXPECT_EQ(flag, c.child_flag);
    }
}

struct passer_case {
    const char* fen;
    const char* move;
    bool passed;
};

// The pawn is judged from the square it moves to. With a black pawn on b3, a2a4 counts as passed
// because b3 then lies behind it, while a pawn on b7 still lies ahead and spoils it. The function
// is asked before the move is played.
const passer_case passer_cases[] = {
    {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "a2a4", true},
    {"4k3/8/8/8/P7/8/P7/4K3 w - - 0 1", "a2a3", false},   // behind its own pawn
    {"4k3/1p6/8/8/8/8/P7/4K3 w - - 0 1", "a2a4", false},  // enemy pawn ahead beside it
    {"4k3/8/8/8/8/1p6/P7/4K3 w - - 0 1", "a2a4", true},   // enemy pawn behind
    {"4k3/8/8/p7/8/8/P7/4K3 w - - 0 1", "a2a4", false},   // enemy pawn ahead on the file
    {"4k3/p7/8/8/8/8/8/4K3 b - - 0 1", "a7a5", true},
    {"4k3/p7/8/8/1P6/8/8/4K3 b - - 0 1", "a7a5", false},
    {"4k3/7p/8/8/8/8/8/4K2N w - - 0 1", "h1g3", false},  // no pawn move
};

TEST_F(SearchTest, PassedPawnMoveTest) {
    for (const passer_case& c : passer_cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        auto board = board_of(c.fen);
        const move_code_t move = move_from_uci(board.get(), c.move);
        ASSERT_NE(move, no_move);
        EXPECT_EQ(move_is_passed_pawn(move, board.get()), c.passed);
    }
}

struct rule_case {
    const char* name;
    const char* fen;
    std::vector<std::string> moves;
    int clock;  // -1: as the position has it
    bool draw;
};

// A mate on the board wins over clock 100. With the clock forced to 3, the equal position four
// plies back lies out of reach and does not count. The five-ply case puts the men back on their
// first squares but with Black to move, which is a different position.
const rule_case rule_cases[] = {
    {"clock 101", "4k3/8/8/8/8/8/8/R3K3 w - - 101 90", {}, -1, true},
    {"clock 100", "4k3/8/8/8/8/8/8/R3K3 w - - 100 90", {}, -1, true},
    {"mated on clock 100", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 90", {}, -1, false},
    {"clock 99", "4k3/8/8/8/8/8/8/R3K3 w - - 99 90", {}, -1, false},
    {"repeated four plies back",
     "4k3/8/8/8/8/8/8/R3K3 w - - 0 1",
     {"a1a2", "e8d8", "a2a1", "d8e8"},
     -1,
     true},
    {"repetition before the last irreversible move",
     "4k3/8/8/8/8/8/8/R3K3 w - - 0 1",
     {"a1a2", "e8d8", "a2a1", "d8e8"},
     3,
     false},
    {"same squares, other side to move",
     "4k3/8/8/8/8/8/8/R3K3 w - - 0 1",
     {"a1a2", "e8d8", "a2a3", "d8e8", "a3a1"},
     -1,
     false},
};

TEST_F(SearchTest, DrawRulesOfTheNodes) {
    for (const rule_case& c : rule_cases) {
        SCOPED_TRACE(c.name);
        auto board = board_of(c.fen);
        for (const std::string& text : c.moves) {
            const move_code_t move = move_from_uci(board.get(), text.c_str());
            ASSERT_NE(move, no_move) << text;
            undo_record_t undo;
            move_do(board.get(), move, &undo);
        }
        // Overridden only after the moves, since playing them updates the clock as well.
        if (c.clock >= 0) board->halfmove_clock = c.clock;
        EXPECT_EQ(search_is_draw_by_rule(board.get()), c.draw);
    }
}

// Runs one node search on a large stack.
struct node_call {
    board_t* board;
    int alpha, beta, depth, ply;
    bool quiescence;
    // Read by the full search only; a quiescence call ignores it, and ignores the depth too.
    int node_kind;
    int result;
    uint16_t pv[pv_capacity];
};
// Carries the arguments in and the result out, because the large-stack runner accepts no
// parameters. It points at a local of node_score and is valid only during that call.
node_call* current_call;

void run_node() {
    node_call* c = current_call;
    if (c->quiescence) {
        c->result = full_quiescence(c->board, c->alpha, c->beta, 0, c->ply, c->pv, 0, 0);
    } else {
        c->result = full_search(c->board, c->alpha, c->beta, c->depth, c->ply, c->pv, c->node_kind,
                                false, 0);
    }
}

int node_score(board_t* board, int alpha, int beta, int depth, int ply, bool quiescence,
               int node_kind = expect_pv) {
    // Resets the search state and thread 0's tables for each call. This helper does not call
    // trans_clear, so a test that needs an empty transposition table must do it first.
    search_clear();
    search_reset_tables(0);
    // No root search runs here to set the iteration depth, so it is set by hand.
    thread_state[0].iteration_depth = 8;
    node_call call{board, alpha, beta, depth, ply, quiescence, node_kind, 0, {}};
    current_call = &call;
    EXPECT_TRUE(posix_run_with_large_stack(run_node));
    return call.result;
}

TEST_F(SearchTest, QuiescenceStandsPatAndScoresMatesAndCornerStalemates) {
    // No capture and no check to try: the evaluation itself.
    auto quiet = board_of("k7/8/8/8/8/8/PP6/KN6 w - - 0 1");
    // The window as the mate-distance step leaves it at ply 2.
    EXPECT_EQ(node_score(quiet.get(), -score_mate, score_mate, 0, 2, true),
              eval(quiet.get(), 2 - (score_mate - 2), score_mate - 1 - 2, 0));

    auto mated = board_of("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    // Being mated at ply 3 scores 3 - score_mate, so a later mate is less bad for the side that
    // suffers it. The next line asks the same of the full search at depth 2.
    EXPECT_EQ(node_score(mated.get(), -score_mate, score_mate, 0, 3, true), 3 - score_mate);
    EXPECT_EQ(node_score(mated.get(), -score_mate, score_mate, 2, 3, false), 3 - score_mate);

    auto corner = board_of("k7/8/1Q6/8/8/8/8/K7 b - - 0 1");
    // Black has no move and is not in check, so the score must be 0 and not the evaluation of a
    // lost position.
    EXPECT_EQ(node_score(corner.get(), -score_mate, score_mate, 0, 1, true), 0);
}

TEST_F(SearchTest, MateDistanceBoundsTheWindow) {
    // At ply 4 no score beats mating on ply 5: a window above it returns at once.
    auto board = board_of("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    // The best that can be reached at ply 4 is score_mate - 5, which is below the alpha of
    // score_mate - 4, so that bound comes back.
    EXPECT_EQ(node_score(board.get(), score_mate - 4, score_mate, 3, 4, false), score_mate - 5);
    // Only the node itself is counted, which proves that no child was searched.
    EXPECT_EQ(thread_state[0].nodes.get(), 1u);
    // Nor is the side to move, not mated now, mated before ply 6.
    EXPECT_EQ(node_score(board.get(), -score_mate, 4 - score_mate + 1, 3, 4, false),
              4 - (score_mate - 2));
}

TEST_F(SearchTest, NodeSearchesLeaveTheBoardAsTheyFoundIt) {
    // En passant set, so the null move has the most to restore.
    const char* fens[] = {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
                          "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15"};
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        auto board = board_of(fen);
        auto before = std::make_unique<board_t>();
        board_copy(before.get(), board.get());
        trans_clear(&trans_table);
        for (int depth = 1; depth <= 7; depth++) {
            // A narrow window and then the full one, at each depth from 1 to 7, so that the
            // different paths through the node all have to restore the board.
            node_score(board.get(), -1, 1, depth, 1, false);
            node_score(board.get(), -score_mate, score_mate, depth, 1, false);
            // A null move (and its verification from depth 6) at this very
            // node, which no table cell may cut short.
            trans_clear(&trans_table);
            node_score(board.get(), -1, 0, depth, 1, false, expect_cut);
        }
        EXPECT_TRUE(board_is_ok(board.get()));
        // Covers the fields that lie before key_history. The history is compared only up to its
        // current length, because entries past it may keep keys written by moves since taken back.
        EXPECT_EQ(std::memcmp(board.get(), before.get(), offsetof(board_t, key_history)), 0);
        EXPECT_EQ(std::memcmp(board->key_history, before->key_history,
                              sizeof(uint64_t) * size_t(board->key_history_len)),
                  0);
    }
}

TEST_F(SearchTest, VariationMovesAreStoredUpToANullMove) {
    auto board = board_of(start_position_fen);
    // Each move code is read on the board where the move is played, so the line is played forward
    // once. The keys met on the way are kept for the probes.
    const uint16_t e2e4 = move_from_uci(board.get(), "e2e4");
    undo_record_t undo1, undo2;
    move_do(board.get(), e2e4, &undo1);
    const uint64_t after_e4 = board->position_key;
    const uint16_t e7e5 = move_from_uci(board.get(), "e7e5");
    move_do(board.get(), e7e5, &undo2);
    const uint64_t after_e5 = board->position_key;
    const uint16_t g1f3 = move_from_uci(board.get(), "g1f3");
    // Taken back in reverse order, each with its own undo record.
    move_undo(board.get(), e7e5, &undo2);
    move_undo(board.get(), e2e4, &undo1);
    const uint64_t start = board->position_key;

    struct stored {
        uint64_t key;
        int move;
    };
    trans_clear(&trans_table);
    const uint16_t line[] = {e2e4, e7e5, g1f3, 0};
    pv_fill(line, board.get());
    for (const stored& s : {stored{start, e2e4}, stored{after_e4, e7e5}, stored{after_e5, g1f3}}) {
        int move, depth, bound, score;
        ASSERT_TRUE(trans_probe(&trans_table, s.key, &move, &depth, &bound, &score));
        EXPECT_EQ(move, s.move);
        // Such a cell offers a move to try: it carries the fixed depth for variation cells and no
        // bound on the score.
        EXPECT_EQ(depth, pv_cell_depth);
        EXPECT_EQ(bound, bound_none);
    }
    // Filling the table walks along the line, so the board has to be back at its starting position
    // afterwards.
    EXPECT_EQ(board->position_key, start);

    // Without this the cell for the position after e2e4 would remain from the first line, and the
    // probe that must fail would succeed.
    trans_clear(&trans_table);
    const uint16_t with_null[] = {e2e4, null_move_code, e7e5, 0};
    pv_fill(with_null, board.get());
    int move, depth, bound, score;
    EXPECT_TRUE(trans_probe(&trans_table, start, &move, &depth, &bound, &score));
    // The move before the null move is stored, and nothing from the null move on, so the position
    // after e2e4 has no cell.
    EXPECT_FALSE(trans_probe(&trans_table, after_e4, &move, &depth, &bound, &score));
}

TEST_F(SearchTest, CutoffUpdatesTeachKillersAndHistories) {
    auto board = board_of(start_position_fen);
    const int g1f3 = move_from_uci(board.get(), "g1f3");
    const int b1c3 = move_from_uci(board.get(), "b1c3");
    const int e2e4 = move_from_uci(board.get(), "e2e4");
    const int i_f3 = history_index(board.get(), g1f3);
    const int i_c3 = history_index(board.get(), b1c3);
    const int i_e4 = history_index(board.get(), e2e4);

    // A best move that did not cut: killers and history_order only; the row
    // is halved once an entry reaches 16384.
    search_reset_tables(0);
    // One below the limit: depth 1 adds 1, which reaches 16384 and halves the row. Halving rounds
    // up, so 3 becomes 2, 1 stays 1 and 0 stays 0.
    history_order[0][i_f3] = 16383;
    history_order[0][i_c3] = 3;
    history_order[0][i_e4] = 1;
    const uint16_t played[] = {uint16_t(b1c3), uint16_t(e2e4), uint16_t(g1f3)};
    // The score of 10 is below 50, so this is no cut. The remaining numbers are depth 1, ply 7,
    // three moves played and thread 0.
    full_cutoff_updates(board.get(), g1f3, 10, 50, 1, 7, played, 3, 0);
    EXPECT_EQ(history_order[0][i_f3], 8192);
    EXPECT_EQ(history_order[0][i_c3], 2);
    EXPECT_EQ(history_order[0][i_e4], 1);
    EXPECT_EQ(history_order[0][0], 0);
    EXPECT_EQ(killer_moves[0][7][0], g1f3);
    EXPECT_EQ(history_cut_tries[0][i_c3], 1);
    EXPECT_EQ(history_cut_hits[0][i_f3], 1);

    // A cut: the moves played before count a try, the best move a hit too.
    history_cut_tries[0][i_e4] = 16383;
    history_cut_hits[0][i_e4] = 7;
    // 60 against 50 is a cut. The best move stands last among those played: b1c3 and e2e4 gain a
    // try each, while g1f3 gains a try and a hit.
    full_cutoff_updates(board.get(), g1f3, 60, 50, 3, 7, played, 3, 0);
    EXPECT_EQ(history_cut_tries[0][i_c3], 2);
    EXPECT_EQ(history_cut_hits[0][i_c3], 1);
    EXPECT_EQ(history_cut_tries[0][i_e4], 8192);
    EXPECT_EQ(history_cut_hits[0][i_e4], 4);
    EXPECT_EQ(history_cut_tries[0][i_f3], 2);
    EXPECT_EQ(history_cut_hits[0][i_f3], 2);
    // The bonus is the square of the depth, here 3 * 3 = 9.
    EXPECT_EQ(history_order[0][i_f3], 8192 + 9);

    // Killers: the second killer swaps up; the first stays.
    full_cutoff_updates(board.get(), b1c3, 10, 50, 1, 7, played, 1, 0);
    EXPECT_EQ(killer_moves[0][7][0], b1c3);
    EXPECT_EQ(killer_moves[0][7][1], g1f3);
    full_cutoff_updates(board.get(), g1f3, 10, 50, 1, 7, played, 1, 0);
    EXPECT_EQ(killer_moves[0][7][0], g1f3);
    EXPECT_EQ(killer_moves[0][7][1], b1c3);
    // Repeating the first killer must not push it into the second slot as well, which would lose
    // b1c3.
    full_cutoff_updates(board.get(), g1f3, 10, 50, 1, 7, played, 1, 0);
    EXPECT_EQ(killer_moves[0][7][0], g1f3);
    EXPECT_EQ(killer_moves[0][7][1], b1c3);

    // A capture that cuts teaches nothing.
    auto captures = board_of("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    const int exd5 = move_from_uci(captures.get(), "e4d5");
    search_reset_tables(0);
    const uint16_t capture_played[] = {uint16_t(exd5)};
    // The same score, bound and depth as the cut above, so only the capture explains why the
    // killers and the history stay at 0.
    full_cutoff_updates(captures.get(), exd5, 60, 50, 3, 7, capture_played, 1, 0);
    EXPECT_EQ(killer_moves[0][7][0], 0);
    EXPECT_EQ(history_order[0][history_index(captures.get(), exd5)], 0);
}

}  // namespace
