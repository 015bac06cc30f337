// The engine over its pipes with its start-up lines read and checked: the
// fixture of the end-to-end suites.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"

constexpr double reply_wait = 10.0;  // seconds; generous for sanitizer builds
inline constexpr char start_fen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The whole answer to "uci".
inline const std::vector<std::string> uci_answer = {
    "id name Velkor 0.9",
    "id author Pellarin",
    "option name Hash type spin default 32 min 4 max 1024",
    "option name Max threads type spin default 16 min 1 max 16",
    "option name Search Time type spin default 0 min 0 max 3600",
    "option name Search Depth type spin default 0 min 0 max 20",
    "option name OwnBook type check default true",
    "option name BookFile type string default performance.bin",
    "option name Bitbases Path type string default c:/egbb/",
    "option name Bitbases Cache Size type spin default 16 min 16 max 1024",
    "option name MultiPV type spin default 1 min 1 max 10",
    "uciok",
};

inline bool starts_with(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0;
}

// The engine with its start-up lines read and checked.
class Uci : public ::testing::Test {
   protected:
    void start(const std::vector<std::string>& arguments = {}, const EngineStart& how = {}) {
        engine_ = std::make_unique<EngineProcess>(arguments, how);
        std::string line;
        ASSERT_TRUE(engine_->read_line(&line, reply_wait));
        EXPECT_EQ(line, "Velkor 0.9 - based on Dravo.");
        ASSERT_TRUE(engine_->read_line(&line, reply_wait));
        EXPECT_EQ(line, "EgbbProbe not Loaded!");  // no library in the test's directory
    }

    void SetUp() override { start(); }

    // Nothing on standard error (a sanitizer's report included) unless a test expects it.
    void TearDown() override {
        if (engine_ != nullptr && !errors_expected_) {
            EXPECT_EQ(engine_->read_errors(), "");
        }
    }

    // Everything up to and including "bestmove", which must come in time. On a
    // timeout the lines end with an empty one, so checks of the last line fail
    // rather than read past the end.
    std::vector<std::string> until_bestmove(double seconds = reply_wait) {
        bool found = false;
        std::vector<std::string> lines = engine_->read_until_prefix("bestmove", seconds, &found);
        EXPECT_TRUE(found) << "no bestmove within " << seconds << " s";
        if (!found) lines.emplace_back();
        return lines;
    }

    void expect_ready(double seconds = reply_wait) {
        engine_->write_line("isready");
        bool found = false;
        const std::vector<std::string> lines = engine_->read_until(
            [](const std::string& l) { return l == "readyok"; }, seconds, &found);
        EXPECT_TRUE(found);
        for (const std::string& line : lines) EXPECT_FALSE(starts_with(line, "bestmove")) << line;
    }

    static std::string best_move_of(const std::string& line) {
        std::istringstream words(line);
        std::string word, move;
        words >> word >> move;
        return move;
    }

    std::unique_ptr<EngineProcess> engine_;
    bool errors_expected_ = false;
};
