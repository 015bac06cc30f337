// Many short searches and infinite/stop cycles on eight threads: every answer
// legal, exactly one per "go", and no hang.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_oracle.h"
#include "engine_process.h"

namespace {

// Upper limit for a single wait, not an expected duration: it turns a hung engine into a failed
// check instead of a stuck test run.
constexpr double reply_wait = 20.0;

struct Position {
    const char* command;
    const char* fen;
    // Moves played from fen, empty for none. Together they must describe the same position as
    // command, because the engine is sent command while the oracle builds its board from these
    // two.
    const char* moves;
};

const Position positions[] = {
    {"position startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
    {"position startpos moves e2e4 c7c5 g1f3",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4 c7c5 g1f3"},
    {"position fen r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 5",
     "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 5", ""},
    {"position fen 8/2k5/3p4/p2P1p2/P2P1P2/8/3K4/8 w - - 0 1",
     "8/2k5/3p4/p2P1p2/P2P1P2/8/3K4/8 w - - 0 1", ""},
    {"position fen 4r1k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1",
     "4r1k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1", ""},
};

// The move starts at index 9, after "bestmove ". In "bestmove e2e4 ponder e7e5" the next space is
// at 13, so 4 characters are taken; with no ponder move, find gives npos and the count runs to the
// end of the line. A line shorter than 9 characters makes substr throw.
std::string best_move_of(const std::string& line) {
    return line.substr(9, line.find(' ', 9) - 9);
}

// Settings sent between two searches: the engine starts on two threads, so
// the other helpers are started after initialisation; MultiPV passes and a
// smaller thread count come in between.
struct Setting {
    // The line goes out at the start of this round, after the previous bestmove was read and
    // before the next "go".
    int round;
    const char* line;
};

const Setting settings[] = {
    {20, "setoption name Max threads value 8"},  {120, "setoption name MultiPV value 3"},
    {160, "setoption name Max threads value 3"}, {190, "setoption name MultiPV value 1"},
    {210, "setoption name Max threads value 8"},
};

TEST(UciConcurrency, ManyShortSearchesAndStopCyclesOnEightThreads) {
    EngineProcess engine;
    engine.write_line("setoption name Max threads value 2");
    engine.write_line("setoption name OwnBook value false");
    engine.write_line("setoption name Hash value 4");
    std::vector<std::set<std::string>> legal;
    for (const Position& position : positions)
        legal.push_back(oracle_legal_moves(oracle_board(position.fen, position.moves)));

    const char* searches[] = {"go depth 1", "go depth 2", "go movetime 5", "go wtime 100 btime 100",
                              "go depth 3"};
    constexpr int rounds = 300;
    for (int round = 0; round < rounds; round++) {
        for (const Setting& setting : settings) {
            if (setting.round == round) engine.write_line(setting.line);
        }
        // The position changes with each round and the search after five, so 25 rounds walk
        // through all pairings: round 7 takes position 2 with "go depth 2". The 5 must match the
        // sizes of both arrays.
        const int p = round % 5;
        engine.write_line(positions[p].command);
        const bool cycle = round % 3 == 0;
        // Every other cycle ponders: "ponderhit" leaves it to limits already past.
        const bool ponder = cycle && round % 2 == 1;
        engine.write_line(!cycle   ? searches[(round / 5) % 5]
                          : ponder ? "go ponder wtime 100 btime 100"
                                   : "go infinite");
        if (cycle) {
            // Among cycles, even rounds are the "go infinite" ones, so the engine is asked for
            // "readyok" in mid-search.
            if (round % 2 == 0) engine.write_line("isready");
            engine.write_line(ponder ? "ponderhit" : "stop");
        }
        bool found = false;
        const std::vector<std::string> lines =
            engine.read_until_prefix("bestmove", reply_wait, &found);
        ASSERT_TRUE(found) << "round " << round << ": no bestmove";
        EXPECT_EQ(legal[p].count(best_move_of(lines.back())), 1u)
            << "round " << round << ": " << lines.back();
        if (round % 50 == 0) engine.write_line("ucinewgame");
    }
    // Exactly one answer per "go": nothing is left over.
    engine.write_line("isready");
    std::string line;
    // A surplus bestmove would be taken as the next round's answer, leaving a later one unread; it
    // would surface here in place of "readyok".
    ASSERT_TRUE(engine.read_line(&line, reply_wait));
    EXPECT_EQ(line, "readyok");
    engine.write_line("quit");
    EXPECT_EQ(engine.wait_exit(reply_wait), 0);
    EXPECT_EQ(engine.read_errors(), "");  // a sanitizer's report included
}

TEST(UciConcurrency, QuitAndEndOfInputWhileEightThreadsSearch) {
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "end of input");
        EngineProcess engine;
        engine.write_line("setoption name Max threads value 8");
        engine.write_line("setoption name OwnBook value false");
        engine.write_line("go infinite");
        bool found = false;
        // Waiting for depth 3 makes sure the search is under way before the ending is sent. No
        // "stop" precedes it, so the engine has to break off the search itself.
        engine.read_until_prefix("info depth 3", reply_wait, &found);
        EXPECT_TRUE(found);
        if (quit) {
            engine.write_line("quit");
        } else {
            engine.close_input();
        }
        EXPECT_EQ(engine.wait_exit(reply_wait), 0);
        EXPECT_EQ(engine.read_errors(), "");
    }
}

}  // namespace
