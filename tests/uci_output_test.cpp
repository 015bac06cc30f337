// A controller may hand over a standard output with O_NONBLOCK set and read it
// late: every line must still reach it whole, once and in order, also where
// one socket or terminal is both standard streams and takes only part of a line.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine_oracle.h"
#include "engine_process.h"
#include "uci_session.h"

namespace {

struct Output {
    const char* name;
    EngineStart how;
};

const Output outputs[] = {
    {"NonBlockingPipe", {.directory = "", .nonblocking_output = true}},
    {"OneNonBlockingSocket", {.directory = "", .one_stream = EngineStart::OneStream::socket}},
    {"OneNonBlockingTerminal", {.directory = "", .one_stream = EngineStart::OneStream::terminal}},
};

void PrintTo(const Output& output, std::ostream* stream) {
    *stream << output.name;
}

const std::regex bestmove_line(
    "bestmove [a-h][1-8][a-h][1-8][nbrq]?( ponder [a-h][1-8][a-h][1-8][nbrq]?)?");

class UciOutputConcurrency : public Uci, public ::testing::WithParamInterface<Output> {
   protected:
    void SetUp() override { start({}, GetParam().how); }

    // The controller looks away while the engine fills its output.
    static void look_away() { std::this_thread::sleep_for(std::chrono::milliseconds(1000)); }

    // Everything up to the end of output, once the engine has been told to end.
    std::vector<std::string> until_exit() {
        const std::vector<std::string> lines = engine_->read_for(reply_wait);
        EXPECT_EQ(engine_->wait_exit(reply_wait), 0);
        EXPECT_EQ(engine_->unterminated(), "") << "a line cut off at the end";
        return lines;
    }

    // 8 threads or 1 with ten lines each, searching until "stop".
    void start_search(const char* threads, const char* fen) {
        engine_->write_line(std::string("setoption name Max threads value ") + threads);
        engine_->write_line("setoption name MultiPV value 10");
        engine_->write_line("setoption name OwnBook value false");
        engine_->write_line(std::string("position fen ") + fen);
        engine_->write_line("go infinite");
    }

    void send_uci(int count) {
        std::string text;
        for (int i = 0; i < count; i++) text += "uci\n";
        engine_->write_raw(text);
    }
};

std::string output_name(const ::testing::TestParamInfo<Output>& output) {
    return output.param.name;
}

INSTANTIATE_TEST_SUITE_P(Outputs, UciOutputConcurrency, ::testing::ValuesIn(outputs), output_name);

// Far more answers than the output holds, then a search: all of them come,
// whole and in order, and the search still ends with its bestmove.
TEST_P(UciOutputConcurrency, AnswersBeyondWhatTheOutputHoldsAllArrive) {
    // The engine is idle and its output read by the time it is told to end,
    // so each thread count takes one of the two endings.
    const struct {
        const char* threads;
        bool quit;
    } runs[] = {{"1", true}, {"8", false}};
    bool first = true;
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string(run.threads) +
                     (run.quit ? " threads, quit" : " threads, end of input"));
        if (!first) start({}, GetParam().how);
        first = false;
        // Options after the answers: these show their values of the moment.
        send_uci(400);
        engine_->write_line(std::string("setoption name Max threads value ") + run.threads);
        engine_->write_line("setoption name OwnBook value false");
        engine_->write_raw("isready\nposition startpos\ngo depth 5\n");
        look_away();
        const std::vector<std::string> lines = until_bestmove();
        std::vector<std::string> expected = uci_answers(400);
        expected.push_back("readyok");
        expected.push_back(lines.back());
        EXPECT_EQ(line_difference(answers_of(lines), expected), "");
        ASSERT_GE(lines.size(), 3u);
        EXPECT_TRUE(std::regex_match(lines.back(), bestmove_line)) << lines.back();
        EXPECT_EQ(oracle_legal_moves(oracle_board(start_fen)).count(best_move_of(lines.back())),
                  1u);
        EXPECT_TRUE(starts_with(lines[lines.size() - 3], "info time ")) << lines[lines.size() - 3];
        EXPECT_TRUE(starts_with(lines[lines.size() - 2], "info hashfull "))
            << lines[lines.size() - 2];
        if (run.quit) {
            engine_->write_line("quit");
        } else {
            engine_->close_input();
        }
        EXPECT_TRUE(until_exit().empty());
        EXPECT_EQ(engine_->read_errors(), "");
    }
}

// Ten lines each, on one thread or eight, fill the output while nobody reads;
// then the search is stopped, or the engine told to end, at that worst moment.
TEST_P(UciOutputConcurrency, FullOutputDuringASearch) {
    const char fen[] = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R b KQ - 0 8";
    struct Ending {
        const char* text;  // sent while the output is full; empty: the end of input
        bool bestmove;
    };
    const Ending endings[] = {
        {"stop\n", true},
        {"stop\nquit\n", true},
        {"quit\n", false},
        {"", false},
    };
    bool first = true;
    for (const char* threads : {"1", "8"}) {
        for (const Ending& ending : endings) {
            SCOPED_TRACE(std::string(threads) + " threads, ending: " + ending.text);
            if (!first) start({}, GetParam().how);
            first = false;
            start_search(threads, fen);
            look_away();
            if (*ending.text == '\0') {
                engine_->close_input();
            } else {
                engine_->write_raw(ending.text);
            }
            // The bestmove meets a full output too; an ending without one
            // finds the reader back at once.
            if (ending.bestmove) look_away();
            std::vector<std::string> lines;
            if (ending.bestmove) {
                lines = until_bestmove();
                EXPECT_TRUE(std::regex_match(lines.back(), bestmove_line)) << lines.back();
                EXPECT_EQ(oracle_legal_moves(oracle_board(fen)).count(best_move_of(lines.back())),
                          1u);
                if (std::string(ending.text) == "stop\n") engine_->close_input();
            }
            const std::vector<std::string> rest = until_exit();
            lines.insert(lines.end(), rest.begin(), rest.end());
            std::vector<std::string> answers = answers_of(lines);
            if (ending.bestmove) {
                ASSERT_EQ(answers.size(), 1u);
                EXPECT_TRUE(starts_with(answers[0], "bestmove ")) << answers[0];
            } else {
                EXPECT_TRUE(answers.empty()) << answers[0];
            }
            EXPECT_EQ(engine_->read_errors(), "");
        }
    }
}

// The lines written outside the protocol's own formatter, the bitbase reload's
// notice and the position warning, come whole and in their place among many
// answers.
TEST_P(UciOutputConcurrency, NoticesComeInTheirPlaceAmongManyAnswers) {
    send_uci(200);
    engine_->write_line("setoption name Bitbases Path value ./no-such-directory/");
    send_uci(200);
    // Ten white bishops: accepted with a warning for each side.
    engine_->write_line("position fen 4k3/8/8/8/8/1BBBBB2/BBBBB3/4K3 w - - 0 1");
    send_uci(100);
    engine_->write_line("isready");
    look_away();
    bool found = false;
    const std::vector<std::string> lines = engine_->read_until(
        [](const std::string& l) { return l == "readyok"; }, reply_wait, &found);
    EXPECT_TRUE(found);
    std::vector<std::string> expected = uci_answers(200);
    expected.push_back("EgbbProbe not Loaded!");
    const std::vector<std::string> more =
        uci_answers(200, {{"Bitbases Path", "./no-such-directory/"}});
    expected.insert(expected.end(), more.begin(), more.end());
    expected.push_back("illegal position!");
    expected.push_back("illegal position!");
    const std::vector<std::string> last =
        uci_answers(100, {{"Bitbases Path", "./no-such-directory/"}});
    expected.insert(expected.end(), last.begin(), last.end());
    expected.push_back("readyok");
    EXPECT_EQ(line_difference(lines, expected), "");
    engine_->write_line("quit");
    EXPECT_TRUE(until_exit().empty());
}

}  // namespace
