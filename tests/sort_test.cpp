// The move picker: every legal move exactly once, in the order of its stages,
// with stale or impossible hash moves and killers; order scores; the
// quiescence stages; the root ordering.

#include "sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "attack.h"
#include "board.h"
#include "fen.h"
#include "list.h"
#include "move.h"
#include "move_check.h"
#include "move_do.h"
#include "move_gen.h"
#include "move_legal.h"
#include "piece.h"
#include "search.h"
#include "square.h"
#include "test_support.h"
#include "trans.h"
#include "value.h"

namespace {

// Joins the moves into one string, so that a failed comparison shows both sequences in full. The
// text leaves out the castling and en passant kinds: the code made from "e1g1c" comes back as
// "e1g1".
std::string texts_of(const std::vector<int>& moves) {
    std::string out;
    for (int move : moves) {
        if (!out.empty()) out += ' ';
        out += move_text(move);
    }
    return out;
}

// A move code from its text, without a board: promotions carry their index,
// castling and en passant must be said ("e1g1c", "e5d6e").
int code_of(const std::string& text) {
    // File and rank count from 0, so "e3" gives file 4 and rank 2. The text must have at least
    // four characters; the fifth is read only when it is there.
    const int from = square_make(text[0] - 'a', text[1] - '1');
    const int to = square_make(text[2] - 'a', text[3] - '1');
    int kind = 0;
    if (text.size() > 4) {
        switch (text[4]) {
            case 'n':
                kind = move_promote_knight;
                break;
            case 'b':
                kind = move_promote_bishop;
                break;
            case 'r':
                kind = move_promote_rook;
                break;
            case 'q':
                kind = move_promote_queen;
                break;
            case 'c':
                kind = move_kind_castle;
                break;
            case 'e':
                kind = move_kind_en_passant;
                break;
        }
    }
    return move_make(from, to, kind);
}

// Holds one position and the men giving check in it; the picker helpers read both members. A test
// has to fill them, through set_up or by assigning board and calling attack_set, before it asks
// for moves.
class SortTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        test_tables_init();
        // The hash table is a global. It is allocated once for the suite and released in
        // TearDownTestSuite, while SetUp only empties it and sets the date again.
        trans_init(&trans_table);
        trans_alloc_mb(&trans_table, 4);
    }
    static void TearDownTestSuite() { trans_free(&trans_table); }
    void SetUp() override {
        trans_clear(&trans_table);
        trans_set_date(&trans_table, 1);
        // Puts the killers and history of thread 0 back to their start values, so that weights
        // left by one test cannot change the quiet order in the next.
        search_reset_tables(0);
    }

    // checkers describes the board as it stands, so it is computed after the position has been
    // read. A count above zero means that the side to move is in check.
    void set_up(const char* fen) {
        board_from_fen(&board, fen);
        attack_set(&checkers, &board);
    }

    // Every move the picker of a full-width node returns, with the quiet rate of each.
    std::vector<int> picked(int hash_move, int killer_first = 0, int killer_second = 0, int ply = 0,
                            std::vector<int>* rates = nullptr) {
        // The killers are written to thread 0's slots for this ply before the picker is set up.
        // The slots hold 16 bits, and 0 stands for an empty one.
        killer_moves[0][ply][0] = uint16_t(killer_first);
        killer_moves[0][ply][1] = uint16_t(killer_second);
        move_picker_t picker;
        sort_init(&picker, &board, &checkers, ply, hash_move, 0);
        std::vector<int> moves;
        for (int move; (move = sort_next(&picker, 0)) != 0;) {
            moves.push_back(move);
            // The rate belongs to the move just returned, so it is read before the next call to
            // sort_next.
            if (rates != nullptr) rates->push_back(picker.quiet_rate);
            // No chess position has this many legal moves, so the limit is reached only if the
            // picker repeats or invents moves. The loop then ends and the test can fail instead of
            // hanging.
            if (moves.size() > 300) break;
        }
        EXPECT_EQ(sort_next(&picker, 0), 0);  // stays done
        return moves;
    }

    // The quiescence picker takes neither a hash move nor killers. Its output depends on the
    // position and, when the side to move is not in check, on with_checks.
    std::vector<int> qs_picked(bool with_checks) {
        move_picker_t picker;
        qs_pick_init(&picker, &board, &checkers, with_checks);
        std::vector<int> moves;
        for (int move; (move = qs_pick_next(&picker)) != 0;) {
            moves.push_back(move);
            if (moves.size() > 300) break;
        }
        return moves;
    }

    // The reference for the picker tests: the legal moves straight from the generator, without
    // stages or scores.
    std::vector<int> legal_moves() {
        move_list_t list;
        gen_legal_moves(&list, &board);
        return std::vector<int>(list.moves, list.moves + list.count);
    }

    board_t board;
    checkers_t checkers;
};

// Exact sequences, stage by stage: hash move, good captures, killers, quiet
// moves (by history, else generation order), bad captures.
TEST_F(SortTest, StageOrder) {
    // An empty string means no move. With black pawns on c5 and d4, the rook's capture on d4 wins
    // 100 and loses 500, so it leaves the capture stage and comes last. The hash move "e3d4e"
    // claims en passant where no such capture exists; it is refused, and the ordinary e3d4 still
    // appears among the captures.
    struct {
        const char* name;
        const char* fen;
        const char* hash;
        const char* killer_first;
        const char* killer_second;
        const char* history_move;  // gets a history weight above the rest
        const char* expected;
    } cases[] = {
        {"plain", "k7/8/8/8/3p4/4P3/8/K7 w - - 0 1", "", "", "", "", "e3d4 a1b1 a1a2 a1b2 e3e4"},
        {"quiet hash move first", "k7/8/8/8/3p4/4P3/8/K7 w - - 0 1", "a1b2", "", "", "",
         "a1b2 e3d4 a1b1 a1a2 e3e4"},
        {"capturing hash move once", "k7/8/8/8/3p4/4P3/8/K7 w - - 0 1", "e3d4", "", "", "",
         "e3d4 a1b1 a1a2 a1b2 e3e4"},
        {"killers after captures", "k7/8/8/8/3p4/4P3/8/K7 w - - 0 1", "", "e3e4", "a1a2", "",
         "e3d4 e3e4 a1a2 a1b1 a1b2"},
        {"killer equal to the hash move", "k7/8/8/8/3p4/4P3/8/K7 w - - 0 1", "a1a2", "a1a2", "a1b1",
         "", "a1a2 e3d4 a1b1 a1b2 e3e4"},
        {"a killer that captures now is no killer", "k7/8/8/8/3p4/4P3/8/K7 w - - 0 1", "", "e3d4",
         "", "", "e3d4 a1b1 a1a2 a1b2 e3e4"},
        {"impossible hash move and killers", "k7/8/8/8/3p4/4P3/8/K7 w - - 0 1", "e3e5", "b2b3",
         "e1g1c", "", "e3d4 a1b1 a1a2 a1b2 e3e4"},
        {"hash move of an impossible kind", "k7/8/8/8/3p4/4P3/8/K7 w - - 0 1", "e3d4e", "e3f4",
         "a1a3", "", "e3d4 a1b1 a1a2 a1b2 e3e4"},
        {"history orders quiet moves", "k7/8/8/8/3p4/4P3/8/K7 w - - 0 1", "", "", "", "a1b2",
         "e3d4 a1b2 a1b1 a1a2 e3e4"},
        {"bad captures last, in the order met", "k7/8/8/2p5/3p4/8/8/K2R4 w - - 0 1", "", "", "", "",
         "a1b1 a1a2 a1b2 d1c1 d1b1 d1e1 d1f1 d1g1 d1h1 d1d2 d1d3 d1d4"},
        {"bad capture as hash move comes first", "k7/8/8/2p5/3p4/8/8/K2R4 w - - 0 1", "d1d4", "",
         "", "d1d3", "d1d4 d1d3 a1b1 a1a2 a1b2 d1c1 d1b1 d1e1 d1f1 d1g1 d1h1 d1d2"},
        {"en passant among the captures", "k7/8/8/3pP3/8/8/8/K7 w - d6 0 1", "", "", "", "",
         "e5d6 a1b1 a1a2 a1b2 e5e6"},
        {"captures by victim, then attacker", "k7/8/8/3q4/2P1B3/8/8/K7 w - - 0 1", "", "", "", "",
         "c4d5 e4d5 a1b1 a1a2 a1b2 e4d3 e4c2 e4b1 e4f3 e4g2 e4h1 e4f5 e4g6 e4h7 c4c5"},
        {"single evasion", "k7/8/8/8/8/8/1q6/K7 w - - 0 1", "", "", "", "", "a1b2"},
        {"evasions in generation order", "k7/8/8/8/8/3R4/8/K6r w - - 0 1", "", "", "", "",
         "a1a2 a1b2 d3d1"},
        {"evasions: hash move first", "k7/8/8/8/8/3R4/8/K6r w - - 0 1", "d3d1", "", "", "",
         "d3d1 a1a2 a1b2"},
        {"evasions: killers before quiet moves", "k7/8/8/8/8/3R4/8/K6r w - - 0 1", "", "d3d1",
         "a1b2", "", "d3d1 a1b2 a1a2"},
        {"evasions: captures of the checker by victim, then attacker",
         "k7/8/8/8/8/8/1q6/KR6 w - - 0 1", "", "", "", "", "b1b2 a1b2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // History is global and outlives a case. Without the reset, the weight given to a1b2 in
        // one case could still lead the quiet moves of the next.
        search_reset_tables(0);
        set_up(c.fen);
        const int hash = *c.hash ? code_of(c.hash) : 0;
        const int k1 = *c.killer_first ? code_of(c.killer_first) : 0;
        const int k2 = *c.killer_second ? code_of(c.killer_second) : 0;
        // The reset leaves the weights at 0, so 50 is enough to bring this move to the front of
        // the quiet stage. history_index reads the board, so set_up has to come first.
        if (*c.history_move) history_order[0][history_index(&board, code_of(c.history_move))] = 50;
        // Ply 3 instead of 0 makes sure that the killers are looked up at the ply given to
        // sort_init.
        EXPECT_EQ(texts_of(picked(hash, k1, k2, 3)), c.expected);
    }
}

TEST_F(SortTest, CastlingKillerOnlyWhenGenerated) {
    set_up("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const int castle = code_of("e1g1c");
    // Offered as the first killer, castling must follow the two rook captures directly. The count
    // below shows that the quiet stage does not return it a second time.
    std::vector<int> moves = picked(0, castle);
    ASSERT_GE(moves.size(), 3u);
    EXPECT_EQ(texts_of({moves[0], moves[1], moves[2]}), "a1a8 h1h8 e1g1");
    EXPECT_EQ(std::count(moves.begin(), moves.end(), castle), 1);
    EXPECT_EQ(moves.size(), legal_moves().size());

    // The black rook on f8 stops the king from crossing f1.
    set_up("r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1");
    // The killer slot holds the same castling code as before, but the move is not legal here. It
    // has to be skipped, so the quiet move e1d1 follows the one capture.
    moves = picked(0, castle);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), castle), 0);
    ASSERT_GE(moves.size(), 2u);
    EXPECT_EQ(texts_of({moves[0], moves[1]}), "a1a8 e1d1");
}

TEST_F(SortTest, QuietRate) {
    set_up("k7/8/8/8/3p4/4P3/8/K7 w - - 0 1");
    const int quiet = code_of("a1b1");
    const int index = history_index(&board, quiet);
    // The rate is hits over tries, with 16384 as the whole: 16384 * 3 / 4 = 12288 for a1b1. The
    // move a1b2 keeps the reset values of 1 and 1, which give the full 16384.
    history_cut_hits[0][index] = 3;
    history_cut_tries[0][index] = 4;
    std::vector<int> rates;
    // hash a1a2 and killer e3e4 are quiet moves, but not of the quiet stage.
    const std::vector<int> moves = picked(code_of("a1a2"), code_of("e3e4"), 0, 0, &rates);
    EXPECT_EQ(texts_of(moves), "a1a2 e3d4 e3e4 a1b1 a1b2");
    EXPECT_EQ(rates, (std::vector<int>{16384, 16384, 16384, 12288, 16384}));
}

// Each legal move exactly once, whatever the table and killer slots hold, at
// every node of small trees from the perft positions.
TEST_F(SortTest, EveryLegalMoveExactlyOnce) {
    std::ifstream file(VELKOR_TEST_DATA "/perft.txt");
    ASSERT_TRUE(file.good());
    std::vector<std::string> fens;
    // The text before " ;" is the FEN. A line without that mark is kept whole, because find then
    // returns npos.
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#') fens.push_back(line.substr(0, line.find(" ;")));
    ASSERT_FALSE(fens.empty());

    // The fixed seed gives the same sequence in each run, so a failure can be repeated. The low
    // eight bits are thrown away because the low bits of a generator modulo 2^32 repeat after
    // short periods.
    uint32_t random = 12345;
    auto next_random = [&random] {
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    };
    int nodes = 0;
    int previous_move = 0;  // a move of another node: stale for this one
    for (const std::string& fen : fens) {
        board_t root;
        board_from_fen(&root, fen.c_str());
        move_list_t first;
        gen_legal_moves(&first, &root);
        // i = -1 tests the root itself, and i >= 0 the position after the root's move number i.
        // The board is copied from root each time instead of being taken back, so the undo record
        // is only there for move_do.
        for (int i = -1; i < first.count; i++) {
            board = root;
            undo_record_t undo;
            if (i >= 0) move_do(&board, first.moves[i], &undo);
            attack_set(&checkers, &board);
            std::vector<int> legal = legal_moves();
            std::sort(legal.begin(), legal.end());
            // Random weights shuffle the quiet stage. They may change the order of the moves but
            // not which moves come out.
            for (int h = 0; h < history_size; h++)
                history_order[0][h] = uint16_t(next_random() % 200);
            for (int round = 0; round < 4; round++) {
                // Draws what a table entry or killer slot may hold, with about equal chances:
                // nothing, a legal move, a move of an earlier position, or an arbitrary 16-bit
                // number. The test for an empty list avoids a remainder by zero in mate and
                // stalemate.
                auto pick_stored = [&]() -> int {
                    switch (next_random() % 4) {
                        case 0:
                            return 0;
                        case 1:
                            return legal.empty() ? 0 : legal[next_random() % legal.size()];
                        case 2:
                            return previous_move;
                        default:
                            return int(next_random() & 0xFFFF);
                    }
                };
                const int hash = pick_stored(), k1 = pick_stored();
                int k2 = pick_stored();
                if (k2 == k1) k2 = 0;  // the killer update never leaves one move in both slots
                std::vector<int> moves = picked(hash, k1, k2, int(next_random() % 255));
                // With both lists sorted by move code, the picker's order no longer matters, while
                // a missing or repeated move still makes the texts differ.
                std::sort(moves.begin(), moves.end());
                ASSERT_EQ(texts_of(moves), texts_of(legal))
                    << fen << " after " << (i >= 0 ? move_text(first.moves[i]) : "-") << " hash "
                    << hash << " killers " << k1 << " " << k2;
                // Counts picker runs, four for each position: a root with 20 legal moves adds 21 *
                // 4 = 84.
                nodes++;
            }
            // Chosen after the rounds, so that it comes from another position when it is next
            // used. A position without legal moves keeps the older one.
            if (!legal.empty()) previous_move = legal[next_random() % legal.size()];
        }
    }
    EXPECT_GT(nodes, 100);
}

TEST_F(SortTest, CaptureScores) {
    // The mvv_lva numbers fit 6 * victim + 5 - attacker, with pawn 0, knight 1, rook 3 and queen
    // 4: pawn takes knight gives 6 + 5 - 0 = 11, rook takes rook 18 + 5 - 3 = 20. Promotions
    // without a capture run from -1 for the queen to -4 for the knight. capture_value then adds
    // 4000 to a good move or subtracts 28000 from a bad one. Underpromotions count as bad even
    // where nothing can retake.
    struct {
        const char* fen;
        const char* move;
        int mvv_lva, value;
    } cases[] = {
        {"k7/8/8/3pP3/8/8/8/K7 w - d6 0 1", "e5d6e", 5, 4005},        // en passant always good
        {"k7/8/8/3n4/4P3/8/8/K7 w - - 0 1", "e4d5", 11, 4011},        // pawn takes knight
        {"k7/8/2p5/3p4/8/8/8/K2Q4 w - - 0 1", "d1d5", 1, 1 - 28000},  // queen takes a defended pawn
        {"k7/8/8/3p4/8/8/8/K2Q4 w - - 0 1", "d1d5", 1, 4001},         // an undefended one
        {"k7/8/8/3r4/8/8/3R4/K7 w - - 0 1", "d2d5", 20, 4020},        // rook takes rook
        {"k6r/6P1/8/8/8/8/8/K7 w - - 0 1", "g7h8q", 23, 4023},        // capturing queen promotion
        {"k5rr/6P1/8/8/8/8/8/K7 w - - 0 1", "g7h8q", 23, 4023},       // good even when it loses
        {"k6r/6P1/8/8/8/8/8/K7 w - - 0 1", "g7h8n", 23, 23 - 28000},  // capturing knight promotion
        {"k7/6P1/8/8/8/8/8/K7 w - - 0 1", "g7g8q", -1, 3999},         // quiet queen promotion
        {"k6r/6P1/8/8/8/8/8/K7 w - - 0 1", "g7g8q", -1, -1 - 28000},  // taken at once by the rook
        {"k7/6P1/8/8/8/8/8/K7 w - - 0 1", "g7g8r", -2, -2 - 28000},
        {"k7/6P1/8/8/8/8/8/K7 w - - 0 1", "g7g8b", -3, -3 - 28000},
        {"k7/6P1/8/8/8/8/8/K7 w - - 0 1", "g7g8n", -4, -4 - 28000},
    };
    for (const auto& c : cases) {
        set_up(c.fen);
        const int move = code_of(c.move);
        EXPECT_EQ(mvv_lva(move, &board), c.mvv_lva) << c.fen << " " << c.move;
        EXPECT_EQ(capture_value(move, &board), c.value) << c.fen << " " << c.move;
    }
}

TEST_F(SortTest, NoteMoves) {
    set_up("k7/8/8/2p5/3p4/8/8/K2R4 w - - 0 1");
    // The killers are filed at ply 5, the same ply that is passed to note_moves. Another ply would
    // leave d1e1 and d1f1 scored as plain quiet moves.
    killer_moves[0][5][0] = uint16_t(code_of("d1e1"));
    killer_moves[0][5][1] = uint16_t(code_of("d1f1"));
    history_order[0][history_index(&board, code_of("a1b1"))] = 70;
    move_list_t list;
    list.count = 0;
    for (const char* text : {"a1b1", "d1d4", "d1e1", "d1f1", "d1d3", "d1c1"})
        list_add(&list, code_of(text));
    note_moves(&list, &board, 5, code_of("d1d3"), 0);
    // The scores form bands: the hash move d1d3 at 32766, the killers at 4 and 2, quiet moves at
    // -24000 plus history, losing captures at -28000 plus mvv_lva. So a1b1 gets 70 - 24000, and
    // rook takes pawn on d4 gets 5 - 3 = 2, less 28000. Good captures, near 4000, would fall
    // between the hash move and the killers.
    const int expected[] = {70 - 24000, 2 - 28000, 4, 2, 32766, -24000};
    for (int i = 0; i < list.count; i++)
        EXPECT_EQ(list.scores[i], expected[i]) << move_text(list.moves[i]);

    note_moves_simple(&list, &board);
    // The simple scoring only tells captures from quiet moves. d1d4 keeps its bare 2 without an
    // exchange test, and the killers and the history weight of a1b1 change nothing.
    const int simple[] = {-24000, 2, -24000, -24000, -24000, -24000};
    for (int i = 0; i < list.count; i++)
        EXPECT_EQ(list.scores[i], simple[i]) << move_text(list.moves[i]);

    // A single move is left unscored.
    list.count = 1;
    // A marker value: a list of one move needs no ordering, so both functions must leave it as it
    // is.
    list.scores[0] = 1234;
    note_moves(&list, &board, 5, 0, 0);
    note_moves_simple(&list, &board);
    EXPECT_EQ(list.scores[0], 1234);
}

TEST_F(SortTest, MoveIsPossible) {
    // A code may come from another position, so each part has to be checked against this board: a
    // man of the side to move on the origin, a step that this man can make, free squares in
    // between, and the castling right or en passant square for the special kinds. None of these
    // cases turns on a move that leaves its own king in check.
    struct {
        const char* fen;
        const char* move;
        bool possible;
    } cases[] = {
        {"k7/8/8/8/8/8/4P3/K7 w - - 0 1", "e2e3", true},
        {"k7/8/8/8/8/8/4P3/K7 w - - 0 1", "e2e4", true},
        {"k7/8/8/8/8/4p3/4P3/K7 w - - 0 1", "e2e4", false},  // blocked double push
        {"k7/8/8/8/8/8/4P3/K7 w - - 0 1", "d2d3", false},    // nothing on the origin
        {"k7/8/8/8/8/4P3/8/K7 w - - 0 1", "e3e5", false},    // double push off the second rank
        {"k7/8/8/8/8/3p4/4P3/K7 w - - 0 1", "e2d3", true},
        {"k7/8/8/8/8/8/4P3/K7 w - - 0 1", "e2d3", false},  // pawn captures need a man there
        {"k7/8/8/8/8/8/4P3/K7 w - - 0 1", "e2f4", false},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8", false},  // the last rank only by promotion
        {"k7/8/8/8/8/8/8/K2R4 w - - 0 1", "d1d8", true},
        {"k7/8/8/8/3P4/8/8/K2R4 w - - 0 1", "d1d8", false},  // ray blocked
        {"k7/8/8/8/8/8/8/K2R4 w - - 0 1", "d1e2", false},    // no rook move
        {"k7/8/8/8/8/8/8/K2R4 w - - 0 1", "a8a7", false},    // the other side's king
        {"k7/8/8/8/8/8/8/K2R4 w - - 0 1", "d1a1", false},    // onto an own man
        {"k7/8/8/8/8/8/8/K1N5 w - - 0 1", "c1d3", true},
        {"k7/8/8/8/8/8/8/K1N5 w - - 0 1", "c1d4", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1c", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1c", false},
        {"k7/8/8/3pP3/8/8/8/K7 w - d6 0 1", "e5d6e", true},
        {"k7/8/8/3pP3/8/8/8/K7 w - - 0 1", "e5d6e", false},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", true},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e2e8q", false},
    };
    for (const auto& c : cases) {
        set_up(c.fen);
        EXPECT_EQ(move_is_possible(code_of(c.move), &board), c.possible) << c.fen << " " << c.move;
    }
    // A normal move with stray promotion bits is a code no generator makes.
    set_up("k7/8/8/8/8/8/4P3/K7 w - - 0 1");
    EXPECT_FALSE(move_is_possible(code_of("e2e3") | 0x3000, &board));
}

TEST_F(SortTest, QuiescenceStages) {
    // The check b1b8 is kept when the white king on c7 guards b8, and dropped when the black king
    // can simply take the rook. The promotion f7f8q is dropped because the rook on g8 retakes: 900
    // - 1000 = -100.
    struct {
        const char* name;
        const char* fen;
        bool with_checks;
        const char* expected;
    } cases[] = {
        {"captures only", "k7/8/8/8/3p4/4P3/8/K7 w - - 0 1", false, "e3d4"},
        {"bad captures are dropped", "k7/8/8/2p5/3p4/8/8/K2R4 w - - 0 1", true, ""},
        {"captures, then safe quiet checks", "k7/2K5/8/8/8/8/8/1R6 w - - 0 1", true, "b1a1 b1b8"},
        {"no checks without the flag", "k7/2K5/8/8/8/8/8/1R6 w - - 0 1", false, ""},
        {"a check the king takes for free is dropped", "k7/8/8/8/8/8/8/KR6 w - - 0 1", true, ""},
        {"underpromotions and losing promotions are dropped", "k5r1/5P2/8/8/8/8/8/K7 w - - 0 1",
         false, "f7g8q"},
        {"evasions, captures first", "k7/8/8/8/8/8/1q6/KR6 w - - 0 1", false, "b1b2 a1b2"},
        {"evasions ignore the checks flag", "k7/8/8/8/8/3R4/8/K6r w - - 0 1", true,
         "a1a2 a1b2 d3d1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_up(c.fen);
        EXPECT_EQ(texts_of(qs_picked(c.with_checks)), c.expected);
    }
}

TEST_F(SortTest, QuiescenceEvasionsAreTheLegalMoves) {
    // In check nothing may be filtered out, not even quiet or losing moves. The positions include
    // a castling right that cannot be used while in check, and a checking pawn on d4 that Black
    // can take en passant by moving to d3.
    for (const char* fen : {"k7/8/8/8/8/8/1q6/K1R5 w - - 0 1", "4k3/8/8/8/1b6/8/8/4K2R w K - 0 1",
                            "r3k2r/p1pPqpb1/bn2pnp1/4N3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
                            "8/8/8/2k5/3Pp3/8/8/4K2Q b - d3 0 1"}) {
        set_up(fen);
        // Out of check the quiescence picker leaves moves out, so the comparison with the legal
        // moves holds only if the side to move really is in check.
        ASSERT_GT(checkers.count, 0) << fen;
        std::vector<int> moves = qs_picked(true);
        std::vector<int> legal = legal_moves();
        std::sort(moves.begin(), moves.end());
        std::sort(legal.begin(), legal.end());
        EXPECT_EQ(texts_of(moves), texts_of(legal)) << fen;
    }
}

TEST_F(SortTest, RootOrdering) {
    struct {
        const char* name;
        const char* fen;
        const char* hash;
        const char* expected;
    } cases[] = {
        {"hash move, good captures, quiet moves in canonical order, bad captures",
         "k7/8/8/2p5/3p4/8/8/K2R4 w - - 0 1", "d1d3",
         "d1d3 a1b1 a1a2 a1b2 d1b1 d1c1 d1e1 d1f1 d1g1 d1h1 d1d2 d1d4"},
        {"no hash move", "k7/8/8/2p5/3p4/8/8/K2R4 w - - 0 1", "",
         "a1b1 a1a2 a1b2 d1b1 d1c1 d1e1 d1f1 d1g1 d1h1 d1d2 d1d3 d1d4"},
        {"promotions", "k7/4P3/8/8/8/8/8/K7 w - - 0 1", "",
         "e7e8q a1b1 a1a2 a1b2 e7e8r e7e8b e7e8n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first two cases share one position and therefore one key. Without clearing the
        // table, the hash move stored for the first would be found again in the second.
        trans_clear(&trans_table);
        trans_set_date(&trans_table, 1);
        search_reset_tables(0);
        set_up(c.fen);
        // search_full_init is given no hash move, so the move has to be in the table under the
        // position's key before the call.
        if (*c.hash) trans_store_move(&trans_table, board.position_key, code_of(c.hash));
        move_list_t list;
        gen_legal_moves(&list, &board);
        // Reorders the list in place. Quiet moves come by origin and then by destination square,
        // so d1b1 stands before d1c1, although the generator makes d1c1 first.
        search_full_init(&list, &board, 0);
        EXPECT_EQ(texts_of(std::vector<int>(list.moves, list.moves + list.count)), c.expected);
    }
}

}  // namespace
