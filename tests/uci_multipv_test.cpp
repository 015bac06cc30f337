// The lines shown and the move played agree, on one thread and on many: at the
// end of a search the last line printed for each MultiPV slot names a root
// move of its own with a legal variation, and "bestmove" (and "ponder") are
// the first moves of the last "info multipv 1" line.
// Suites named "Concurrency" also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_oracle.h"
#include "engine_process.h"
#include "uci_session.h"

namespace {

struct Position {
    const char* fen;
    const char* moves;
};

const Position positions[] = {
    {start_fen, ""},
    {start_fen, "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6"},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", ""},
    {"r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9", ""},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", ""},
};

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

class UciMultiPvConcurrency : public Uci {
   protected:
    // Checks the closing state of one search's lines against its reply.
    static void expect_lines_agree(const std::vector<std::string>& lines, const Position& p,
                                   int multipv) {
        const board_t root = oracle_board(p.fen, p.moves);
        const size_t legal = oracle_legal_moves(root).size();
        const size_t slots = std::min(size_t(multipv), legal);
        std::map<int, std::vector<std::string>> last;  // slot -> its variation
        bool past_depth_one = false;
        for (const std::string& line : lines) {
            if (!starts_with(line, "info multipv ")) continue;
            const std::vector<std::string> words = words_of(line);
            ASSERT_GE(words.size(), 5u) << line;
            const int slot = std::stoi(words[2]);
            EXPECT_GE(slot, 1) << line;
            EXPECT_LE(size_t(slot), slots) << line;
            past_depth_one = past_depth_one || std::stoi(words[4]) > 1;
            last[slot] = words_of(line.substr(line.find(" pv ") + 4));
        }
        // Every slot is filled once depth 1 is done; a clock may end a slow
        // build's search inside depth 1, with fewer moves filed.
        if (past_depth_one) {
            ASSERT_EQ(last.size(), slots);
        } else {
            ASSERT_GE(last.size(), 1u);
            ASSERT_EQ(last.rbegin()->first, int(last.size()));
        }
        std::set<std::string> root_moves;
        for (const auto& [slot, pv] : last) {
            ASSERT_FALSE(pv.empty());
            root_moves.insert(pv[0]);
            board_t board = root;
            for (const std::string& text : pv) {
                const move_code_t move = move_from_uci(&board, text.c_str());
                ASSERT_NE(move, no_move) << "slot " << slot << ": " << text << " is not legal";
                undo_record_t undo;
                move_do(&board, move, &undo);
            }
        }
        EXPECT_EQ(root_moves.size(), last.size()) << "a root move stands in two slots";

        const std::vector<std::string>& first = last[1];
        const std::vector<std::string> reply = words_of(lines.back());
        ASSERT_GE(reply.size(), 2u);
        EXPECT_EQ(reply[1], first[0]) << lines.back();
        if (first.size() > 1) {
            ASSERT_EQ(reply.size(), 4u) << lines.back();
            EXPECT_EQ(reply[2], "ponder");
            EXPECT_EQ(reply[3], first[1]) << lines.back();
        } else {
            EXPECT_EQ(reply.size(), 2u) << lines.back();
        }
    }
};

TEST_F(UciMultiPvConcurrency, FinalLinesAreDistinctLegalAndNameTheMovePlayed) {
    struct Case {
        const char* threads;
        int multipv;
        const char* go;
        int rounds;  // searches per position: a clock's races differ each time
    };
    const Case cases[] = {
        {"1", 3, "go depth 8", 1},
        {"8", 3, "go depth 7", 1},
        {"8", 3, "go movetime 300", 1},
        {"8", 1, "go wtime 3000 btime 3000 winc 30 binc 30", 2},
    };
    engine_->write_line("setoption name OwnBook value false");
    for (const Case& c : cases) {
        engine_->write_line(std::string("setoption name Max threads value ") + c.threads);
        engine_->write_line("setoption name MultiPV value " + std::to_string(c.multipv));
        for (const Position& p : positions) {
            for (int round = 0; round < c.rounds; round++) {
                SCOPED_TRACE(std::string(c.threads) + " threads, MultiPV " +
                             std::to_string(c.multipv) + ", " + c.go + ": " + p.fen + " " +
                             p.moves);
                engine_->write_line("ucinewgame");
                engine_->write_line(std::string("position fen ") + p.fen +
                                    (*p.moves ? std::string(" moves ") + p.moves : ""));
                engine_->write_line(c.go);
                expect_lines_agree(until_bestmove(60.0), p, c.multipv);
            }
        }
    }
}

// A clock that ends a one-thread search after the first pass of depth 1
// leaves lines 2 and 3 unranked: only the line of the move played is shown.
TEST_F(UciMultiPvConcurrency, SearchCutInsideDepthOneShowsOnlyItsFirstLine) {
    engine_->write_line("setoption name OwnBook value false");
    engine_->write_line("setoption name Max threads value 1");
    engine_->write_line("setoption name MultiPV value 3");
    for (const Position& p : positions) {
        SCOPED_TRACE(std::string(p.fen) + " " + p.moves);
        engine_->write_line(std::string("position fen ") + p.fen +
                            (*p.moves ? std::string(" moves ") + p.moves : ""));
        engine_->write_line("go movetime 0");
        const std::vector<std::string> lines = until_bestmove();
        int shown = 0;
        for (const std::string& line : lines) {
            if (!starts_with(line, "info multipv ")) continue;
            EXPECT_TRUE(starts_with(line, "info multipv 1 depth 1 ")) << line;
            shown++;
        }
        EXPECT_GE(shown, 1);
        expect_lines_agree(lines, p, 3);
    }
}

}  // namespace
