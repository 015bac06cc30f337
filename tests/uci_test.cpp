// The whole engine over its pipes: the UCI conversation end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "engine_oracle.h"
#include "engine_process.h"
#include "posix.h"
#include "uci_session.h"

namespace {

TEST_F(Uci, UciAnswerIsExact) {
    engine_->write_line("uci");
    bool found = false;
    const std::vector<std::string> lines = engine_->read_until_prefix("uciok", reply_wait, &found);
    EXPECT_EQ(line_difference(lines, uci_answer), "");
}

TEST_F(Uci, CommandsThatMatchNothingGetNoReply) {
    for (const char* line : {"go", "Go depth 1", "isready ", "UCI", "stop", "ponderhit", "hello",
                             "setoption name Hash", "debug on", "ucinewgame"}) {
        engine_->write_line(line);
    }
    // Carriage returns before the line end are stripped, so this one is served.
    engine_->write_raw("isready\r\n");
    std::string line;
    ASSERT_TRUE(engine_->read_line(&line, reply_wait));
    EXPECT_EQ(line, "readyok");
    EXPECT_TRUE(engine_->read_for(0.3).empty());
}

TEST_F(Uci, OverlongCommandLineIsIgnoredWhole) {
    // Served in pieces, its tail would be an "isready" of its own.
    engine_->write_line(std::string(70000, 'x') + "isready");
    engine_->write_line("go depth 1 " + std::string(80000, ' '));
    // A NUL byte in the line must not make its first or a later piece look short.
    const std::string nul(1, '\0');
    engine_->write_line(nul + std::string(65536, 'x') + "isready");
    engine_->write_line(std::string(65537, 'x') + nul + std::string(65536, 'x') + "isready");
    engine_->write_line("uci");
    bool found = false;
    const std::vector<std::string> lines = engine_->read_until_prefix("uciok", reply_wait, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(lines.front(), "id name Velkor 0.9");
    EXPECT_TRUE(engine_->read_for(0.3).empty());
}

TEST_F(Uci, CommandFillingTheInputBufferIsServedOneCharacterMoreIsNot) {
    struct Case {
        size_t length;  // of the line without its line end
        const char* line_end;
        bool served;
    };
    const Case cases[] = {
        {65535, "\n", true},  {65535, "\r\n", true},  {65534, "\r\n", true},
        {65536, "\n", false}, {65536, "\r\n", false}, {65537, "\n", false},
    };
    const std::set<std::string> after_e2e4 = oracle_legal_moves(oracle_board(start_fen, "e2e4"));
    const std::set<std::string> at_start = oracle_legal_moves(oracle_board(start_fen));
    engine_->write_line("setoption name OwnBook value false");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.line_end[0] == '\r' ? " CR LF" : " LF"));
        engine_->write_line("position startpos");
        std::string line = "position startpos moves e2e4";
        line.resize(c.length, ' ');  // trailing blanks end the move list
        engine_->write_raw(line + c.line_end);
        engine_->write_line("go depth 1");
        const std::string move = best_move_of(until_bestmove().back());
        EXPECT_EQ((c.served ? after_e2e4 : at_start).count(move), 1u) << move;
    }
}

TEST_F(Uci, GoDepthGivesOneLegalBestmoveAfterTheClosingLines) {
    struct Case {
        const char* position;
        const char* fen;
        const char* moves;
    };
    const Case cases[] = {
        {"position startpos", start_fen, ""},
        {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1", start_fen,
         "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1"},
        {"position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2 moves e5d6",
         "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6"},
        {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8q h7g6",
         "8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8q h7g6"},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1 moves e8c8 e1g1",
         "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8 e1g1"},
    };
    const std::regex depth_line("info depth [0-9]+");
    const std::regex summary_line(
        "info depth [0-9]+ seldepth [0-9]+ time [0-9]+ nodes [0-9]+ nps [0-9]+");
    const std::regex time_line("info time [0-9]+ nodes [0-9]+ nps [0-9]+ cpuload [0-9]+");
    const std::regex hashfull_line("info hashfull [0-9]+");
    const std::regex best_line(
        "bestmove [a-h][1-8][a-h][1-8][nbrq]?( ponder [a-h][1-8][a-h][1-8][nbrq]?)?");
    engine_->write_line("setoption name OwnBook value false");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        engine_->write_line(c.position);
        engine_->write_line("go depth 3");
        const std::vector<std::string> lines = until_bestmove();
        ASSERT_GE(lines.size(), 3u);
        const size_t n = lines.size();
        EXPECT_TRUE(std::regex_match(lines[n - 3], time_line)) << lines[n - 3];
        EXPECT_TRUE(std::regex_match(lines[n - 2], hashfull_line)) << lines[n - 2];
        EXPECT_TRUE(std::regex_match(lines[n - 1], best_line)) << lines[n - 1];
        int depth_lines = 0, summaries = 0;
        for (const std::string& line : lines) {
            if (depth_lines == 0 && starts_with(line, "info depth")) {
                EXPECT_EQ(line, "info depth 1");
            }
            depth_lines += std::regex_match(line, depth_line);
            summaries += std::regex_match(line, summary_line);
        }
        EXPECT_EQ(depth_lines, 3);
        EXPECT_EQ(summaries, 3);
        const std::set<std::string> legal = oracle_legal_moves(oracle_board(c.fen, c.moves));
        EXPECT_EQ(legal.count(best_move_of(lines.back())), 1u) << lines.back();
        EXPECT_TRUE(engine_->read_for(0.2).empty());  // exactly one bestmove
    }
}

TEST_F(Uci, NoLegalMoveAnswersTheNullMove) {
    // The helpers still run their 63 passes over the empty move list, one root
    // node each; thread 0 runs none.
    const int threads = std::min(3, posix_processor_count());
    engine_->write_line("setoption name Max threads value 3");
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        engine_->write_line(std::string("position fen ") + fen);
        engine_->write_line("go depth 5");
        const std::vector<std::string> lines = until_bestmove();
        ASSERT_EQ(lines.size(), 3u) << fen;  // no progress line from the search
        EXPECT_TRUE(std::regex_match(
            lines[0], std::regex("info time [0-9]+ nodes " + std::to_string(63 * (threads - 1)) +
                                 " nps 0 cpuload [0-9]+")))
            << lines[0];
        EXPECT_EQ(lines[2], "bestmove 0000") << fen;
    }
}

TEST_F(Uci, SingleLegalMoveEndsAtDepthFourDespiteALargerLimit) {
    engine_->write_line("position fen k7/8/8/8/8/8/1q6/K7 w - - 0 1");  // only Kxb2
    engine_->write_line("go depth 30");
    const std::vector<std::string> lines = until_bestmove();
    EXPECT_EQ(best_move_of(lines.back()), "a1b2");
    for (const std::string& line : lines) EXPECT_NE(line, "info depth 5");
}

TEST_F(Uci, IsreadyDuringASearchAnswersAtOnceAndTheSearchGoesOn) {
    expect_ready();
    engine_->write_line("go infinite");
    expect_ready();
    engine_->write_line("uci");
    bool found = false;
    const std::vector<std::string> lines = engine_->read_until_prefix("uciok", reply_wait, &found);
    EXPECT_TRUE(found);
    for (const std::string& line : lines) EXPECT_FALSE(starts_with(line, "bestmove")) << line;
    engine_->write_line("stop");
    until_bestmove();
}

TEST_F(Uci, InfiniteWaitsForStopThenExactlyOneBestmove) {
    engine_->write_line("position startpos moves e2e4");
    engine_->write_line("go infinite");
    for (const std::string& line : engine_->read_for(0.5))
        EXPECT_FALSE(starts_with(line, "bestmove")) << line;
    engine_->write_line("stop");
    const std::vector<std::string> lines = until_bestmove(5.0);
    const std::set<std::string> legal = oracle_legal_moves(oracle_board(start_fen, "e2e4"));
    EXPECT_EQ(legal.count(best_move_of(lines.back())), 1u) << lines.back();
    engine_->write_line("stop");  // nothing pending any more
    expect_ready();
}

TEST_F(Uci, HeldMoveOfAShortInfiniteSearchWaitsForStop) {
    // The search ends by itself at once (single reply), but its move is held.
    engine_->write_line("position fen k7/8/8/8/8/8/1q6/K7 w - - 0 1");
    engine_->write_line("go infinite depth 1");
    for (const std::string& line : engine_->read_for(0.5))
        EXPECT_FALSE(starts_with(line, "bestmove")) << line;
    // "go", "position" and "ucinewgame" are dropped while a move is held.
    engine_->write_line("go depth 1");
    engine_->write_line("position startpos");
    engine_->write_line("ponderhit");
    EXPECT_EQ(best_move_of(until_bestmove().back()), "a1b2");
    EXPECT_TRUE(engine_->read_for(0.3).empty());
}

TEST_F(Uci, PonderhitLetsTheLimitsEndThePonderSearch) {
    engine_->write_line("position startpos");
    // Limits: soft 0.03 s, hard 0.45 s from the start of pondering; while it
    // ponders, neither ends the search.
    engine_->write_line("go ponder wtime 2000 btime 2000");
    for (const std::string& line : engine_->read_for(1.0))
        EXPECT_FALSE(starts_with(line, "bestmove")) << line;
    const double sent = EngineProcess::now();
    engine_->write_line("ponderhit");
    until_bestmove();
    // Both limits have passed: the first stop check ends it. A wide margin for slow builds.
    EXPECT_LT(EngineProcess::now() - sent, 5.0);
}

TEST_F(Uci, TimedSearchesEndWithinTheirLimits) {
    struct Case {
        const char* go;
        double limit;  // seconds the search may take by its rules
    };
    const Case cases[] = {
        {"go movetime 300", 0.3},
        {"go wtime 3000 btime 3000 winc 100 binc 100 movestogo 5", 1.125},
        {"go wtime 500 btime 500", 0.0},
        {"go btime 100000 wtime 2000", 0.9},           // white to move: btime does not count
        {"go wtime -5000 btime -5000 depth 2", 30.0},  // a negative clock gives an untimed search
    };
    engine_->write_line("setoption name OwnBook value false");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        engine_->write_line("position startpos");
        const double sent = EngineProcess::now();
        engine_->write_line(c.go);
        until_bestmove(c.limit + reply_wait);
        // The slack covers the first pass of depth 1, which no limit cuts, and slow builds.
        EXPECT_LT(EngineProcess::now() - sent, c.limit + 5.0);
    }
}

// A controller may send a time below zero once a player's time has run out;
// the engine reads it as no time at all and searches until "stop".
TEST_F(Uci, NegativeClockSearchesUntilStop) {
    engine_->write_line("setoption name OwnBook value false");
    engine_->write_line("position startpos");
    engine_->write_line("go wtime -1 btime 60000");
    for (const std::string& line : engine_->read_for(1.0))
        EXPECT_FALSE(starts_with(line, "bestmove")) << line;
    engine_->write_line("stop");
    const std::vector<std::string> lines = until_bestmove();
    EXPECT_EQ(oracle_legal_moves(oracle_board(start_fen)).count(best_move_of(lines.back())), 1u)
        << lines.back();
}

// The limits a short clock gives are checked exactly with the other "go"
// limits; here only that the move is legal and that the search ends by them.
TEST_F(Uci, ShortClocksAnswerWithALegalMoveAndEndByTheirLimits) {
    struct Case {
        const char* fen;
        const char* go;
        double clock;  // seconds on the mover's clock
    };
    const char middlegame_fen[] =
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R b KQ - 0 8";
    const Case cases[] = {
        {start_fen, "go wtime 900 btime 900 winc 500 binc 500", 0.9},
        {middlegame_fen, "go wtime 900 btime 900 winc 500 binc 500", 0.9},
        {start_fen, "go wtime 600 btime 600 winc 10 binc 10", 0.6},
        {middlegame_fen, "go wtime 500 btime 500", 0.5},
    };
    engine_->write_line("setoption name OwnBook value false");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.go);
        engine_->write_line("ucinewgame");  // no help from the case before
        engine_->write_line(std::string("position fen ") + c.fen);
        expect_ready();
        engine_->write_line(c.go);
        // A search that overruns its clock misses this; the slack covers the
        // uncut first pass of depth 1, slow builds and a loaded machine.
        const std::vector<std::string> lines = until_bestmove(c.clock + 5.0);
        EXPECT_EQ(oracle_legal_moves(oracle_board(c.fen)).count(best_move_of(lines.back())), 1u)
            << lines.back();
    }
}

TEST_F(Uci, QuitAndEndOfInputExitWithZero) {
    engine_->write_line("quit");
    EXPECT_EQ(engine_->wait_exit(reply_wait), 0);

    start();
    engine_->close_input();
    EXPECT_EQ(engine_->wait_exit(reply_wait), 0);

    for (bool quit : {true, false}) {
        start();
        engine_->write_line("setoption name Max threads value 4");
        engine_->write_line("go infinite");
        engine_->read_for(0.3);
        if (quit) {
            engine_->write_line("quit");
        } else {
            engine_->close_input();
        }
        EXPECT_EQ(engine_->wait_exit(reply_wait), 0)
            << (quit ? "quit" : "end of input") << " while searching";
    }
}

// A controller may hand over a standard input left non-blocking: the engine
// waits for its commands there as on any other, idle and while it searches.
TEST_F(Uci, NonBlockingStandardInputIsWaitedOn) {
    for (const char* threads : {"1", "8"}) {
        for (bool quit : {true, false}) {
            SCOPED_TRACE(std::string(threads) +
                         (quit ? " threads, quit" : " threads, end of input"));
            start({}, {"", true});
            // Nothing yet for the engine to read: it must still be there when the first line comes.
            EXPECT_TRUE(engine_->read_for(0.3).empty());
            engine_->write_line("uci");
            bool found = false;
            engine_->read_until([](const std::string& l) { return l == "uciok"; }, reply_wait,
                                &found);
            EXPECT_TRUE(found);
            engine_->write_line(std::string("setoption name Max threads value ") + threads);
            engine_->write_line("position startpos");
            engine_->write_line("go infinite");
            engine_->read_for(0.2);
            engine_->write_raw("isre");
            engine_->read_for(0.1);
            engine_->write_raw("ady\n");
            engine_->read_until([](const std::string& l) { return l == "readyok"; }, reply_wait,
                                &found);
            EXPECT_TRUE(found);
            engine_->write_line("stop");
            const std::vector<std::string> lines = until_bestmove();
            EXPECT_EQ(oracle_legal_moves(oracle_board(start_fen)).count(best_move_of(lines.back())),
                      1u)
                << lines.back();
            if (quit) {
                engine_->write_line("quit");
            } else {
                engine_->close_input();
            }
            EXPECT_EQ(engine_->wait_exit(reply_wait), 0);
            EXPECT_EQ(engine_->read_errors(), "");
        }
    }
}

TEST_F(Uci, MissingGoArgumentIsFatal) {
    errors_expected_ = true;
    for (const char* go : {"go depth", "go wtime 1000 btime", "go infinite movestogo"}) {
        start();
        engine_->write_line(go);
        EXPECT_EQ(engine_->wait_exit(reply_wait), 1) << go;
        EXPECT_EQ(engine_->read_errors(), "parse_go(): missing argument\n") << go;
    }
}

TEST_F(Uci, AbsurdOptionValuesNeitherCrashNorHang) {
    const char* settings[] = {
        "setoption name Hash value 64",  // before initialisation: sized at the first isready
        "setoption name MultiPV value 0",
        "setoption name MultiPV value -7",
        "setoption name MultiPV value 999",
        "setoption name Max threads value 0",
        "setoption name Max threads value -3",
        "setoption name Max threads value 100000",
        "setoption name Bitbases Cache Size value -1",
        "setoption name Bitbases Cache Size value 99999999999",
        "setoption name Hash value -5",
        "setoption name Hash value 99999999999",
        "setoption name Hash value abc",
        "setoption name Search Depth value -99999999999",
        "setoption name Search Time value -4",
    };
    engine_->write_line("setoption name OwnBook value false");
    for (const char* setting : settings) {
        SCOPED_TRACE(setting);
        engine_->write_line(setting);
        // A huge "Hash" gets the largest table, which takes its time to set up
        // (long under a sanitizer); the wait below is for the search alone.
        expect_ready(60.0);
        engine_->write_line("position startpos moves d2d4");
        engine_->write_line("go depth 2");
        const std::vector<std::string> lines = until_bestmove();
        const std::set<std::string> legal = oracle_legal_moves(oracle_board(start_fen, "d2d4"));
        EXPECT_EQ(legal.count(best_move_of(lines.back())), 1u) << lines.back();
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find("multipv 0"), std::string::npos) << line;
            EXPECT_EQ(line.find("multipv 11"), std::string::npos) << line;
        }
    }
}

TEST_F(Uci, HashResizedAfterIsreadyAndNewGameClearsTheTable) {
    // One thread and a cleared table make the same search store the same cells,
    // so "info hashfull" tells the table's size.
    engine_->write_line("setoption name OwnBook value false");
    engine_->write_line("setoption name Max threads value 1");
    const char* settings[] = {
        "setoption name Hash value 4",  // before initialisation: the first isready sizes the table
        "setoption name hash value 8", "setoption name Hash value 2",  // below 4: the table is kept
        "setoption name HASH value 4", "setoption name Hash value 128",
    };
    std::vector<int> full;
    for (const char* setting : settings) {
        SCOPED_TRACE(setting);
        engine_->write_line(setting);
        engine_->write_line("ucinewgame");
        expect_ready();
        engine_->write_line("position startpos");
        engine_->write_line("go depth 8");
        const std::vector<std::string> lines = until_bestmove();
        std::smatch match;
        ASSERT_GE(lines.size(), 2u);
        ASSERT_TRUE(
            std::regex_match(lines[lines.size() - 2], match, std::regex("info hashfull ([0-9]+)")));
        full.push_back(std::stoi(match[1]));
    }
    EXPECT_GE(full[0], 10);                // 4 MB, and enough stores to tell sizes apart
    EXPECT_NEAR(full[0], 2 * full[1], 1);  // 8 MB: half as full
    EXPECT_EQ(full[2], full[1]);           // still 8 MB
    EXPECT_EQ(full[3], full[0]);           // 4 MB again
    EXPECT_LT(full[4], full[1] / 4);       // 128 MB
}

TEST_F(Uci, MultiPvGivesOneLineEachUpToTheMoveCount) {
    engine_->write_line("setoption name OwnBook value false");
    engine_->write_line("setoption name MultiPV value 3");
    engine_->write_line("setoption name Max threads value 1");
    // Two legal moves (Kb8, d4): two lines at most.
    engine_->write_line("position fen k7/7R/8/3p4/8/8/8/K7 b - - 0 1");
    engine_->write_line("go depth 3");
    const std::vector<std::string> lines = until_bestmove();
    bool saw_line_2 = false;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("multipv 3"), std::string::npos) << line;
        if (line.find("info multipv 2 ") != std::string::npos) saw_line_2 = true;
    }
    EXPECT_TRUE(saw_line_2);
}

// A one-entry book for the start position, written big-endian as the format wants.
std::string write_start_book(uint16_t move) {
    char path[] = "/tmp/velkor_book_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    const uint64_t key = oracle_board(start_fen).position_key;
    unsigned char entry[16] = {};
    for (int i = 0; i < 8; i++) entry[i] = static_cast<unsigned char>(key >> (56 - 8 * i));
    entry[8] = static_cast<unsigned char>(move >> 8);
    entry[9] = static_cast<unsigned char>(move);
    entry[11] = 1;  // weight
    EXPECT_EQ(write(fd, entry, sizeof(entry)), static_cast<ssize_t>(sizeof(entry)));
    close(fd);
    return path;
}

TEST_F(Uci, BookMoveAnswersAtOnceOnItsOwnClock) {
    const uint16_t e2e4 = 4 | 3 << 3 | 4 << 6 | 1 << 9;  // to file, to row, from file, from row
    const std::string book = write_start_book(e2e4);
    engine_->write_line("setoption name OwnBook value false");
    engine_->write_line("go movetime 1200");  // ages thread 0's stopwatch
    until_bestmove();
    engine_->write_line("setoption name OwnBook value true");
    engine_->write_line("setoption name BookFile value " + book);
    engine_->write_line("position startpos");
    engine_->write_line("go depth 12");
    const std::vector<std::string> lines = until_bestmove();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex("info multipv 1 depth 1 seldepth [0-9]+ score cp 1 time [0-9]+ "
                             "nodes [0-9]+ pv e2e4")))
        << lines[0];
    std::smatch time;
    ASSERT_TRUE(std::regex_match(lines[1], time,
                                 std::regex("info time ([0-9]+) nodes 0 nps 0 cpuload [0-9]+")))
        << lines[1];
    EXPECT_LT(std::stoi(time[1]), 1000);  // this "go", not the search before
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("info hashfull [0-9]+"))) << lines[2];
    EXPECT_EQ(lines[3], "bestmove e2e4");

    // An infinite search never takes its move from the book.
    engine_->write_line("go infinite");
    bool found = false;
    engine_->read_until_prefix("info depth 1", reply_wait, &found);
    EXPECT_TRUE(found);
    engine_->write_line("stop");
    until_bestmove();
    unlink(book.c_str());
}

TEST_F(Uci, BitbaseLibraryAnswersThroughTheWholeEngine) {
    engine_->write_line(std::string("setoption name Bitbases Path value ") + FAKE_EGBB_DIR);
    engine_->write_line("setoption name OwnBook value false");
    engine_->write_line(
        "setoption name Max threads value 1");  // the fake records its calls unguarded
    engine_->write_line("position fen 4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    engine_->write_line("go depth 3");
    const std::vector<std::string> lines = until_bestmove();
    EXPECT_TRUE(starts_with(lines.front(), "info depth 1"))
        << lines.front();  // no notice: the library loaded
    std::string last_pv;
    for (const std::string& line : lines) {
        if (starts_with(line, "info multipv 1 ")) last_pv = line;
    }
    EXPECT_NE(last_pv.find(" score cp 1234 "), std::string::npos)
        << last_pv;  // the fake's answer for this ending

    engine_->write_line("setoption name Bitbases Path value /nonexistent/velkor/");
    std::string line;
    ASSERT_TRUE(engine_->read_line(&line, reply_wait));
    EXPECT_EQ(line, "EgbbProbe not Loaded!");
    engine_->write_line("go depth 3");
    until_bestmove();  // and the engine goes on without it
}

TEST_F(Uci, BitbaseAnswerOutOfRangeLeavesTheEngineItsOwnScore) {
    // The fake answers INT_MIN and INT_MAX for this ending, whichever side moves:
    // no answer, so the search must score it as it does with no library at all.
    const char fen[] = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    engine_->write_line("setoption name OwnBook value false");
    engine_->write_line("setoption name Max threads value 1");
    const auto final_score = [&]() {
        engine_->write_line("ucinewgame");
        engine_->write_line(std::string("position fen ") + fen);
        engine_->write_line("go depth 3");
        const std::vector<std::string> lines = until_bestmove();
        EXPECT_TRUE(starts_with(lines.front(), "info depth 1"))
            << lines.front();  // a failed load would have said so first
        EXPECT_EQ(oracle_legal_moves(oracle_board(fen)).count(best_move_of(lines.back())), 1u)
            << lines.back();
        std::string last_pv;
        for (const std::string& line : lines) {
            if (starts_with(line, "info multipv 1 ")) last_pv = line;
        }
        std::smatch score;
        const std::regex score_text(" score (cp -?[0-9]+|mate (-?[0-9]+)) ");
        EXPECT_TRUE(std::regex_search(last_pv, score, score_text)) << last_pv;
        if (score[2].matched) {
            EXPECT_LE(std::abs(std::stoll(score[2])), 100) << last_pv;
        }
        return score[1].str();
    };
    const std::string own = final_score();
    engine_->write_line(std::string("setoption name Bitbases Path value ") + FAKE_EGBB_WILD_DIR);
    EXPECT_EQ(final_score(), own);
}

TEST(UciProfile, ProfileRunPrintsProgressHoldsNoMoveAndStopEndsIt) {
    EngineProcess engine({"profile"});
    std::string line;
    ASSERT_TRUE(engine.read_line(&line, reply_wait));
    EXPECT_EQ(line, "Velkor 0.9 - based on Dravo.");
    bool found = false;
    engine.read_until_prefix("info depth 2", 30.0, &found);
    EXPECT_TRUE(found);
    // Commands that would disturb the running profile search are dropped.
    engine.write_line("position startpos moves e2e4");
    engine.write_line("go depth 1");
    engine.write_line("setoption name Hash value 8");
    engine.write_line("ucinewgame");
    engine.write_line("isready");
    std::vector<std::string> lines =
        engine.read_until([](const std::string& l) { return l == "readyok"; }, reply_wait, &found);
    EXPECT_TRUE(found);
    engine.write_line("stop");
    engine.write_line("isready");
    lines =
        engine.read_until([](const std::string& l) { return l == "readyok"; }, reply_wait, &found);
    EXPECT_TRUE(found);
    for (const std::string& l : lines) EXPECT_FALSE(starts_with(l, "bestmove")) << l;
    // The command loop now runs from the start position.
    engine.write_line("setoption name OwnBook value false");
    engine.write_line("go depth 2");
    lines = engine.read_until_prefix("bestmove", reply_wait, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(oracle_legal_moves(oracle_board(start_fen)).count(lines.back().substr(9, 4)), 1u)
        << lines.back();
    engine.write_line("quit");
    EXPECT_EQ(engine.wait_exit(reply_wait), 0);
    EXPECT_EQ(engine.read_errors(), "");
}

}  // namespace
