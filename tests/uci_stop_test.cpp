// A search always yields: a stop or a time limit ends even a long first pass
// once it has a move, lines other than "quit" and the commands of an idle
// engine are served while such a stop waits, a "quit" or the end of input
// after it still gets the bestmove first, and neither an
// overlong command line nor one that arrives in pieces holds the search up.
// Suites named "Concurrency" also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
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
        bool close_input;      // the end of input follows them
        bool ready_before_move;
        bool exits;  // "quit" or the end of input ends the engine after its bestmove
    };
    const Case cases[] = {
        {"1", "go movetime 200\n", false, false, false},
        {"8", "go movetime 200\n", false, false, false},
        {"1", "go infinite\nstop\nisready\n", false, true, false},
        {"8", "go infinite\nstop\nisready\n", false, true, false},
        {"1", "go infinite\nstop\nquit\n", false, false, true},
        {"8", "go infinite\nstop\nquit\n", false, false, true},
        {"1", "go infinite\nstop\n", true, false, true},
        {"8", "go infinite\nstop\n", true, false, true},
        {"1", "go infinite\nstop\nisready\nquit\n", false, true, true},
        {"8", "go infinite\nstop\nisready\n", true, true, true},
        {"1", "go movetime 50\nstop\nquit\n", true, false, true},
    };
    const std::regex first_pass_done("info depth 1 seldepth .*");
    const board_t board = oracle_board(wall_fen);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.threads) + " threads: " + c.commands +
                     (c.close_input ? " and the end of input" : ""));
        prepare(c.threads, std::string("position fen ") + wall_fen);
        engine_->write_raw(c.commands);
        if (c.close_input) engine_->close_input();
        const std::vector<std::string> lines = until_bestmove();
        bool ready = false;
        for (const std::string& line : lines) {
            EXPECT_FALSE(std::regex_match(line, first_pass_done)) << line;
            ready = ready || line == "readyok";
        }
        EXPECT_EQ(ready, c.ready_before_move);
        expect_answer(lines, board);
        if (c.exits) {
            EXPECT_TRUE(engine_->read_for(0.2).empty());
            EXPECT_EQ(engine_->wait_exit(reply_wait), 0);
            start();
            continue;
        }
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

// While a stop waits for the first pass, only what needs an idle engine and
// "quit" wait for the bestmove; every other line is served at once, as at any
// moment of a search. A kept line holds back what follows it.
TEST_F(UciStopConcurrency, PendingStopKeepsOnlyWhatMustWaitForTheBestmove) {
    struct Case {
        const char* line;  // written right after the stop, with "isready" after it
        bool served_at_once;
    };
    // clang-format off
    const Case cases[] = {
        {"debug on", true},
        {"uci", true},
        {"no such command", true},
        {"stop", true},
        {"ponderhit", true},
        {"go", true},  // the bare word is no command
        {"position startpos", false},
        {"setoption name MultiPV value 1", false},
        {"ucinewgame", false},
    };
    // clang-format on
    const board_t board = oracle_board(wall_fen);
    for (const char* threads : {"1", "8"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(threads) + " threads: " + c.line);
            prepare(threads, std::string("position fen ") + wall_fen);
            engine_->write_raw(std::string("go infinite\nstop\n") + c.line + "\nisready\n");
            bool found = false;
            const std::vector<std::string> lines = engine_->read_until(
                [](const std::string& l) { return l == "readyok"; }, reply_wait, &found);
            ASSERT_TRUE(found);
            const auto reply = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                return starts_with(l, "bestmove");
            });
            // Served at once: its "readyok" comes before the bestmove; kept, after it.
            EXPECT_EQ(reply == lines.end(), c.served_at_once);
            std::vector<std::string> to_move(lines.begin(), reply);
            if (reply == lines.end()) {
                for (const std::string& line : until_bestmove()) to_move.push_back(line);
            } else {
                to_move.push_back(*reply);
            }
            expect_answer(to_move, board);
            if (std::string(c.line) == "uci") {
                EXPECT_EQ(std::count(to_move.begin(), to_move.end(), "uciok"), 1);
            }
            EXPECT_TRUE(engine_->read_for(0.2).empty());
        }
    }
}

// A line whose bytes arrive in pieces is gathered while the search goes on,
// and served whole once its end comes: in the search, or after it.
TEST_F(UciStopConcurrency, LineInPiecesNeverHoldsTheSearch) {
    struct Case {
        const char* threads;
        const char* go;
        const char* first;    // written with "go"
        const char* rest;     // written once the first check below has passed
        bool rest_in_search;  // the rest comes while the search still runs
    };
    const Case cases[] = {
        {"1", "go movetime 300\n", "isre", "ady\n", false},
        {"8", "go movetime 300\n", "isre", "ady\n", false},
        {"1", "go movetime 300\n", "isready\r", "\n", false},
        {"8", "go movetime 300\n", "isready\r", "\n", false},
        {"1", "go infinite\n", "isre", "ady\n", true},
        {"8", "go infinite\n", "isready\r", "\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.threads) + " threads: " + c.go + c.first + " | " + c.rest);
        prepare(c.threads, "position startpos");
        engine_->write_raw(std::string(c.go) + c.first);
        if (c.rest_in_search) {
            // Nothing comes of the piece while the search runs...
            for (const std::string& line : engine_->read_for(0.3)) {
                EXPECT_FALSE(starts_with(line, "bestmove")) << line;
                EXPECT_NE(line, "readyok");
            }
            // ...until its end: then it is served there and the search goes on.
            engine_->write_raw(c.rest);
            bool found = false;
            const std::vector<std::string> lines = engine_->read_until(
                [](const std::string& l) { return l == "readyok"; }, reply_wait, &found);
            EXPECT_TRUE(found);
            for (const std::string& line : lines) EXPECT_FALSE(starts_with(line, "bestmove"));
            engine_->write_line("stop");
            expect_answer(until_bestmove(), oracle_board(start_fen));
        } else {
            // The bestmove comes while the line is still unfinished.
            const std::vector<std::string> lines = until_bestmove();
            expect_answer(lines, oracle_board(start_fen));
            for (const std::string& line : lines) EXPECT_NE(line, "readyok");
            engine_->write_raw(c.rest);
            std::string line;
            ASSERT_TRUE(engine_->read_line(&line, reply_wait));
            EXPECT_EQ(line, "readyok");
        }
        EXPECT_TRUE(engine_->read_for(0.2).empty());
    }
}

// "stop" and "quit" in pieces, and the end of input after a piece, at the
// moments that matter: a search that waits for its stop, and a pending stop.
TEST_F(UciStopConcurrency, StopAndQuitInPiecesAreServedWhole) {
    struct Case {
        const char* fen;
        const char* commands;             // written at once, right after the position
        std::vector<std::string> pieces;  // written one by one, a little apart
        bool close_input;                 // the end of input follows the pieces
        bool exits;                       // the engine ends after its bestmove
    };
    std::vector<std::string> stop_bytes;
    for (const char c : std::string("stop\r\n")) stop_bytes.emplace_back(1, c);
    const Case cases[] = {
        {start_fen, "go infinite\n", {"sto", "p\n"}, false, false},
        {start_fen, "go infinite\n", stop_bytes, false, false},
        {wall_fen, "go infinite\nstop\n", {"qu", "it\n"}, false, true},
        {wall_fen, "go infinite\nstop\n", {"isre"}, true, true},
    };
    for (const char* threads : {"1", "8"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(threads) + " threads: " + c.commands + c.pieces[0] + "...");
            start();
            const board_t board = oracle_board(c.fen);
            prepare(threads, std::string("position fen ") + c.fen);
            engine_->write_raw(c.commands);
            std::vector<std::string> lines;
            for (const std::string& piece : c.pieces) {
                for (const std::string& line : engine_->read_for(0.05)) lines.push_back(line);
                engine_->write_raw(piece);
            }
            if (c.close_input) engine_->close_input();
            // The bestmove may come between the pieces, once the stop has acted.
            const auto reply = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                return starts_with(l, "bestmove");
            });
            if (reply == lines.end()) {
                for (const std::string& line : until_bestmove()) lines.push_back(line);
            } else {
                lines.erase(reply + 1, lines.end());
            }
            expect_answer(lines, board);
            if (c.exits) {
                EXPECT_TRUE(engine_->read_for(0.2).empty());
                EXPECT_EQ(engine_->wait_exit(reply_wait), 0);
            } else {
                expect_ready();
            }
        }
    }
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
