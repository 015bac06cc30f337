// A controller that sends "quit", or closes its input, and then reads no
// more, its end still open, must see the engine end, also where a helper
// thread has part of a line out and waits for room. Only a terminal takes a
// protocol line in part: a pipe takes one whole or not at all, and so does a
// local socket with its usual buffer.
//
// The suite watches the engine's threads through /proc and runs alone: on a
// loaded machine the moment it waits for comes rarely.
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
            const bool waits = call.size() > 3 && call[0] == "7" &&
                               (std::strtoull(call[3].c_str(), nullptr, 16) & 0xffffffffu) ==
                                   0xffffffffu;  // poll's time limit, -1 in an int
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

}  // namespace
