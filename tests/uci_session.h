// The engine over its pipes with its start-up lines read and checked: the
// fixture of the end-to-end suites.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine_process.h"
#include "protocol_lines.h"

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

// The "uci" answer count times; an option set by name shows its value of the
// moment in place of its default.
inline std::vector<std::string> uci_answers(
    int count, const std::vector<std::pair<std::string, std::string>>& values = {}) {
    std::vector<std::string> answer = uci_answer;
    for (std::string& line : answer) {
        for (const auto& [name, value] : values) {
            if (!starts_with(line, "option name " + name + " type ")) continue;
            const size_t start = line.find(" default ") + 9;
            const size_t end = line.find(" min ", start);
            line.replace(start, end == std::string::npos ? std::string::npos : end - start, value);
        }
    }
    std::vector<std::string> lines;
    for (int i = 0; i < count; i++) lines.insert(lines.end(), answer.begin(), answer.end());
    return lines;
}

// Empty when got is want, else how many lines each has and the first line
// where they part, with its index: on a long list that is what a failure
// must show.
inline std::string line_difference(const std::vector<std::string>& got,
                                   const std::vector<std::string>& want) {
    size_t same = 0;
    while (same < got.size() && same < want.size() && got[same] == want[same]) same++;
    if (same == got.size() && same == want.size()) return "";
    const auto shown = [same](const std::vector<std::string>& lines) {
        if (same >= lines.size()) return std::string("no line");
        std::string quoted = "\"";
        quoted.append(lines[same], 0, 200).push_back('"');
        return quoted;
    };
    return std::to_string(got.size()) + " lines for " + std::to_string(want.size()) + "; line " +
           std::to_string(same) + " is " + shown(got) + ", not " + shown(want);
}

// The lines that are not progress lines; every progress line must be whole.
inline std::vector<std::string> answers_of(const std::vector<std::string>& lines) {
    std::vector<std::string> answers;
    for (const std::string& line : lines) {
        if (starts_with(line, "info ")) {
            EXPECT_TRUE(is_progress_line(line)) << "not a whole line: " << line;
        } else {
            answers.push_back(line);
        }
    }
    return answers;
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
