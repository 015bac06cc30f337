// A controller that sends "quit", or closes its input, and then reads no
// more, its end still open, must see the engine end, also where a helper
// thread has part of a line out and waits for room. Only a terminal takes a
// protocol line in part: a pipe takes one whole or not at all, and so does a
// local socket with its usual buffer. Where the command thread itself waits
// for room, though, the commands wait with it until the controller reads.
//
// The suite watches the engine's threads through /proc and runs alone: on a
// loaded machine the moments it waits for come rarely.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine_process.h"
#include "uci_session.h"

namespace {

// What the kernel shows of the engine's threads. The command thread is the
// one that has read the commands; only it reads standard input, so a new read
// of it means the line just sent has been taken.
class EngineThreads {
   public:
    explicit EngineThreads(pid_t pid) : pid_(pid) {}

    // The command thread's reads so far and the bytes they brought, or -1
    // before it is known.
    long long command_reads() {
        find_command_thread();
        return command_tid_ < 0 ? -1 : io_of(command_tid_, "syscr:");
    }
    long long command_bytes_read() {
        find_command_thread();
        return command_tid_ < 0 ? -1 : io_of(command_tid_, "rchar:");
    }

    long long command_bytes_written() {
        find_command_thread();
        return command_tid_ < 0 ? -1 : io_of(command_tid_, "wchar:");
    }

    // Whether the command thread waits at a line: in a poll that may wait
    // (during a search it polls its input only without waiting, so that is a
    // wait for room), or on a lock while another thread waits for room.
    bool command_waits_at_a_line() {
        find_command_thread();
        if (command_tid_ < 0) return false;
        const std::vector<std::string> call = syscall_of(command_tid_);
        if (is_poll(call)) return poll_limit(call) != 0;
        if (call.empty() || call[0] != "202") return false;
        for (pid_t tid : tasks())
            if (tid != pid_ && tid != command_tid_ && waits_without_limit(syscall_of(tid)))
                return true;
        return false;
    }

    enum class output_state { room, helper_waits_while_commands_run, waiting };

    // Whether a thread waits for room on the output (a poll without limit),
    // and whether that is a helper while the command thread is held nowhere.
    output_state output() {
        find_command_thread();
        bool command_held = command_tid_ < 0;
        bool helper_waits = false;
        bool anyone_waits = false;
        for (pid_t tid : tasks()) {
            if (tid == pid_) continue;
            const std::vector<std::string> call = syscall_of(tid);
            const bool waits = waits_without_limit(call);
            anyone_waits = anyone_waits || waits;
            if (tid == command_tid_) {
                command_held = call.empty() || waits || call[0] == "202";
            } else {
                helper_waits = helper_waits || waits;
            }
        }
        if (helper_waits && !command_held) return output_state::helper_waits_while_commands_run;
        return anyone_waits ? output_state::waiting : output_state::room;
    }

   private:
    static bool is_poll(const std::vector<std::string>& call) {
        return call.size() > 3 && call[0] == "7";
    }

    // The time limit of the poll a thread is in, an int in its register.
    static int poll_limit(const std::vector<std::string>& call) {
        return static_cast<int>(std::strtoull(call[3].c_str(), nullptr, 16) & 0xffffffffu);
    }

    static bool waits_without_limit(const std::vector<std::string>& call) {
        return is_poll(call) && poll_limit(call) == -1;
    }

    std::vector<pid_t> tasks() const {
        std::vector<pid_t> ids;
        const std::string path = "/proc/" + std::to_string(pid_) + "/task";
        DIR* dir = opendir(path.c_str());
        if (dir == nullptr) return ids;
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ids.push_back(std::atoi(entry->d_name));
        closedir(dir);
        return ids;
    }

    std::string task_file(pid_t tid, const char* name) const {
        return "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(tid) + "/" + name;
    }

    long long io_of(pid_t tid, const std::string& name) const {
        std::ifstream io(task_file(tid, "io"));
        std::string key;
        long long value = 0;
        while (io >> key >> value)
            if (key == name) return value;
        return -1;
    }

    std::vector<std::string> syscall_of(pid_t tid) const {
        std::ifstream call(task_file(tid, "syscall"));
        std::vector<std::string> words;
        std::string word;
        while (call >> word) words.push_back(word);
        return words;
    }

    // The process's first thread only starts the others and waits.
    void find_command_thread() {
        if (command_tid_ >= 0) return;
        long long most = 0;
        for (pid_t tid : tasks()) {
            if (tid == pid_) continue;
            const long long reads = io_of(tid, "syscr:");
            if (reads > most) {
                most = reads;
                command_tid_ = tid;
            }
        }
    }

    pid_t pid_;
    pid_t command_tid_ = -1;
};

const EngineStart terminal = {.directory = "", .one_stream = EngineStart::OneStream::terminal};

// The options the search runs with, as the "uci" answer then shows them.
const std::vector<std::pair<std::string, std::string>> search_settings = {
    {"Max threads", "8"}, {"OwnBook", "false"}, {"MultiPV", "10"}};

class UciReaderGoneConcurrency : public Uci {
   protected:
    // Each attempt starts an engine of its own.
    void SetUp() override {}

    void start_search(const char* fen) {
        for (const auto& [name, value] : search_settings)
            engine_->write_line("setoption name " + name + " value " + value);
        engine_->write_line(std::string("position fen ") + fen);
        engine_->write_line("go infinite");
    }
};

// "quit", or the end of input, reaches the command thread while a helper has
// part of a line out and waits for room, and nobody reads again: the engine
// must still end. Read only after that, the output holds whole lines and at
// most one cut line at its end.
//
// The moment is found from outside, in the search's first second: the burst of
// its first depths, and "uci" answers where needed, fill the output until a
// writer waits at its edge; then the reader takes a little wherever one waits,
// until a helper waits while the command thread runs and has read everything.
// An attempt that misses the moment, or whose ending the command thread does
// not take before it too waits, ends as any other, and the next one tries again.
TEST_F(UciReaderGoneConcurrency, EndsWhileAHelperWaitsForRoom) {
    const char fen[] = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R b KQ - 0 8";
    std::string untested;
    for (bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "end of input");
        bool tested = false;
        const double give_up = EngineProcess::now() + 30.0;
        while (!tested && EngineProcess::now() < give_up) {
            start({}, terminal);
            start_search(fen);
            std::vector<std::string> lines;
            EngineThreads threads(engine_->pid());
            // Within its first second the command thread does not yet announce
            // each root move nor its statistics, so it writes seldom.
            const double attempt_ends = EngineProcess::now() + 0.95;
            bool filled = false;
            bool moment = false;
            int ucis = 0;
            while (!moment && EngineProcess::now() < attempt_ends) {
                const EngineThreads::output_state state = threads.output();
                const bool all_read = threads.command_bytes_read() == engine_->bytes_sent();
                moment = all_read &&
                         state == EngineThreads::output_state::helper_waits_while_commands_run;
                if (state != EngineThreads::output_state::room) filled = true;
                if (state == EngineThreads::output_state::waiting) engine_->read_at_most(128);
                if (!filled && all_read) {
                    engine_->write_line("uci");
                    ucis++;
                }
                if (!moment) usleep(300);
            }
            const long long reads = threads.command_reads();
            if (quit) {
                engine_->write_line("quit");
            } else {
                engine_->close_input();
            }
            // Taken: the bytes of "quit" are read, or a read met the end.
            const double taking_ends = EngineProcess::now() + 2.0;
            while (moment && !tested && EngineProcess::now() < taking_ends) {
                // A command thread gone is a process that ends.
                const long long bytes = threads.command_bytes_read();
                tested = bytes < 0 ||
                         (quit ? bytes == engine_->bytes_sent() : threads.command_reads() > reads);
                if (!tested) usleep(200);
            }
            if (tested) {
                EXPECT_EQ(engine_->wait_exit(reply_wait), 0) << "still waiting for the reader";
            }
            const std::vector<std::string> rest = engine_->read_for(reply_wait);
            lines.insert(lines.end(), rest.begin(), rest.end());
            if (!tested) {
                EXPECT_EQ(engine_->wait_exit(reply_wait), 0);
            }
            EXPECT_EQ(line_difference(answers_of(lines), uci_answers(ucis, search_settings)), "");
            const std::string& cut = engine_->unterminated();
            EXPECT_TRUE(starts_with("info ", cut) || starts_with(cut, "info ")) << cut;
            EXPECT_EQ(engine_->read_errors(), "");
        }
        if (!tested) untested += quit ? " quit" : " end-of-input";
    }
    if (!untested.empty()) GTEST_SKIP() << "the moment never came for:" << untested;
}

// How a batch sent with the search fares, as seen from outside.
enum class Fate {
    held,   // the command thread waits for room: what came with "go" waits too
    ended,  // the engine acted on its ending and ended with nobody reading
    unseen  // neither within the watch
};

struct HeldRow {
    const char* stream;
    EngineStart how;
    Fate sought;
};

// Whether the command thread waits at a line and gets no room: a terminal moves
// what it took on to its reader's side a moment later, and a writer may find
// room once more then, so the wait must last with nothing written meanwhile.
bool waits_for_good(EngineThreads& watch) {
    const long long written = watch.command_bytes_written();
    for (int look = 0; look < 6; look++) {
        if (!watch.command_waits_at_a_line() || watch.command_bytes_written() != written)
            return false;
        usleep(50000);
    }
    return true;
}

// "position", "go infinite" and an ending in one write, the reader away from
// "readyok" on. On a terminal or a socket the search's first lines fill the
// output before the command thread looks at its input again: it waits at a
// line, and the ending waits with it for as long as nobody reads, also beyond
// the second the end gives a part line. A pipe holds those lines, so there
// the ending is acted on and the engine ends unread. Either way the engine
// ends with exit code 0, its lines whole, and with a bestmove where "stop"
// was sent. An attempt whose fate is not the row's ends as any other, and the
// next one tries again.
TEST_F(UciReaderGoneConcurrency, CommandsSentWithTheSearchWaitWhileItsLinesWait) {
    const HeldRow streams[] = {
        {"terminal", terminal, Fate::held},
        {"socket", {.directory = "", .one_stream = EngineStart::OneStream::socket}, Fate::held},
        {"pipe", {}, Fate::ended},
    };
    const struct {
        const char* name;
        const char* text;  // after "go infinite"; the end of input follows where `closes`
        bool closes;
    } endings[] = {
        {"quit", "quit\n", false},
        {"stop, quit", "stop\nquit\n", false},
        {"end of input", "", true},
    };
    const std::string search = "position startpos\ngo infinite\n";
    std::string untested;
    for (const HeldRow& row : streams) {
        for (const char* threads : {"1", "8"}) {
            for (const auto& ending : endings) {
                const std::string name =
                    std::string(row.stream) + ", " + threads + " threads, " + ending.name;
                SCOPED_TRACE(name);
                const bool stop = std::string(ending.text).find("stop") != std::string::npos;
                bool tested = false;
                const double give_up = EngineProcess::now() + 30.0;
                while (!tested && EngineProcess::now() < give_up) {
                    start({}, row.how);
                    engine_->write_line(std::string("setoption name Max threads value ") + threads);
                    engine_->write_line("setoption name MultiPV value 10");
                    engine_->write_line("setoption name OwnBook value false");
                    expect_ready();
                    EngineThreads watch(engine_->pid());
                    const long long search_read = engine_->bytes_sent() + search.size();
                    engine_->write_raw(search + ending.text);
                    if (ending.closes) engine_->close_input();
                    Fate fate = Fate::unseen;
                    int code = -1;
                    const double watch_ends = EngineProcess::now() + reply_wait;
                    while (fate == Fate::unseen && EngineProcess::now() < watch_ends) {
                        if (watch.command_bytes_read() >= search_read && waits_for_good(watch)) {
                            fate = Fate::held;
                        } else if ((code = engine_->wait_exit(0.002)) != -1) {
                            fate = Fate::ended;
                        }
                    }
                    if (fate == Fate::held) {
                        // Longer than the end waits for a part line.
                        usleep(2000000);
                        code = engine_->wait_exit(0.01);
                        EXPECT_EQ(code, -1) << "ended while its line waited";
                    }
                    const std::vector<std::string> lines = engine_->read_for(reply_wait);
                    if (code == -1) code = engine_->wait_exit(reply_wait);
                    EXPECT_EQ(code, 0);
                    const std::vector<std::string> answers = answers_of(lines);
                    if (stop) {
                        ASSERT_EQ(answers.size(), 1u) << line_difference(answers, {});
                        EXPECT_TRUE(starts_with(answers[0], "bestmove ")) << answers[0];
                    } else {
                        EXPECT_EQ(line_difference(answers, {}), "");
                    }
                    // Only an engine that ended unread may leave a line cut.
                    const std::string& cut = engine_->unterminated();
                    if (fate == Fate::ended) {
                        EXPECT_TRUE(starts_with("info ", cut) || starts_with(cut, "info ")) << cut;
                    } else {
                        EXPECT_EQ(cut, "");
                    }
                    EXPECT_EQ(engine_->read_errors(), "");
                    tested = fate == row.sought;
                }
                if (!tested) untested += " (" + name + ")";
            }
        }
    }
    if (!untested.empty()) GTEST_SKIP() << "the sought fate never came for:" << untested;
}

}  // namespace
