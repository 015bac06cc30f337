// A search always yields: a stop or a time limit ends even a long first pass
// once it has a move, "isready" is answered while such a stop waits, and an
// overlong command line read during a search never holds the search up.
// Suites named "Concurrency" also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine_oracle.h"
#include "engine_process.h"
#include "uci_session.h"

namespace {

// Every pass of depth 1 here takes millions of nodes: its first root move
// alone takes tens of thousands.
const char wall_fen[] = "rnbqkbnr/8/8/pppppppp/PPPPPPPP/8/8/RNBQKBNR w - - 0 1";

class UciStopConcurrency : public Uci {
   protected:
    void prepare(const std::string& threads, const std::string& position) {
        engine_->write_line("setoption name OwnBook value false");
        engine_->write_line("setoption name Max threads value " + threads);
        engine_->write_line(position);
        // An empty table, so no pass starts with the last one's results.
        engine_->write_line("ucinewgame");
        expect_ready();
    }

    // The move named by "bestmove" is legal and is the first move of the last
    // "info multipv 1" line, if any was printed.
    static void expect_answer(const std::vector<std::string>& lines, const board_t& board) {
        std::string last_pv;
        for (const std::string& line : lines)
            if (starts_with(line, "info multipv 1 ")) last_pv = line.substr(line.find(" pv ") + 4);
        const std::string move = best_move_of(lines.back());
        EXPECT_EQ(oracle_legal_moves(board).count(move), 1u) << lines.back();
        if (!last_pv.empty()) {
            EXPECT_EQ(last_pv.substr(0, move.size() + 1), move + " ");
        }
    }
};

TEST_F(UciStopConcurrency, FirstPassYieldsToATimeLimitAndToStop) {
    struct Case {
        const char* threads;
        const char* commands;  // written at once, right after the position is set
        bool ready_before_move;
    };
    const Case cases[] = {
        {"1", "go movetime 200\n", false},
        {"8", "go movetime 200\n", false},
        {"1", "go infinite\nstop\nisready\n", true},
        {"8", "go infinite\nstop\nisready\n", true},
    };
    const std::regex first_pass_done("info depth 1 seldepth .*");
    const board_t board = oracle_board(wall_fen);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.threads) + " threads: " + c.commands);
        prepare(c.threads, std::string("position fen ") + wall_fen);
        engine_->write_raw(c.commands);
        const std::vector<std::string> lines = until_bestmove();
        bool ready = false;
        for (const std::string& line : lines) {
            EXPECT_FALSE(std::regex_match(line, first_pass_done)) << line;
            ready = ready || line == "readyok";
        }
        EXPECT_EQ(ready, c.ready_before_move);
        expect_answer(lines, board);
        if (!c.ready_before_move) expect_ready();
        EXPECT_TRUE(engine_->read_for(0.2).empty());
    }
}

TEST_F(UciStopConcurrency, CommandsAfterAPendingStopAreServedOnceTheSearchEnds) {
    prepare("4", std::string("position fen ") + wall_fen);
    engine_->write_raw("go infinite\nstop\nposition startpos moves e2e4\ngo depth 2\n");
    expect_answer(until_bestmove(), oracle_board(wall_fen));
    expect_answer(until_bestmove(), oracle_board(start_fen, "e2e4"));
    EXPECT_TRUE(engine_->read_for(0.2).empty());
}

TEST_F(UciStopConcurrency, OverlongLineDuringASearchIsDroppedWithoutHoldingItUp) {
    struct Case {
        const char* threads;
        bool line_end;  // without it the line's end comes only after the search
    };
    const Case cases[] = {{"1", true}, {"4", true}, {"1", false}, {"4", false}};
    // Served in pieces, the tail would be an "isready" of its own.
    const std::string overlong = std::string(70000, 'x') + "isready";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.threads) + (c.line_end ? " threads, whole line" : " threads"));
        prepare(c.threads, "position startpos");
        engine_->write_raw("go movetime 100\n" + overlong + (c.line_end ? "\n" : ""));
        expect_answer(until_bestmove(), oracle_board(start_fen));
        if (!c.line_end) engine_->write_raw("\n");
        engine_->write_line("isready");
        std::string line;
        ASSERT_TRUE(engine_->read_line(&line, reply_wait));
        EXPECT_EQ(line, "readyok");
        EXPECT_TRUE(engine_->read_for(0.2).empty());
    }
}

}  // namespace
