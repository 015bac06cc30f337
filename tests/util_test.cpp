// Utilities: random range, text helpers, line reading from files and from
// descriptor 0, the stopwatch.
#include "util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "posix.h"

namespace {

TEST(Util, RandomStaysBelowItsBound) {
    my_random_init();
    EXPECT_EQ(my_random(0), 0);
    for (int32_t i = 0; i < 2000; i++) {
        EXPECT_EQ(my_random(1), 0);
        const int r = my_random(7);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 7);
        const int big = my_random(1000000);
        EXPECT_GE(big, 0);
        EXPECT_LT(big, 1000000);
    }
}

TEST(Util, StringEqualIgnoresCaseOnly) {
    EXPECT_TRUE(my_string_equal("Hash", "hash"));
    EXPECT_TRUE(my_string_equal("MultiPV", "MULTIPV"));
    EXPECT_FALSE(my_string_equal("Hash", "hash "));
    EXPECT_FALSE(my_string_equal("Hash ", "Hash"));
    EXPECT_FALSE(my_string_equal("Hash", "Has"));
    EXPECT_TRUE(my_string_equal("", ""));
    EXPECT_FALSE(my_string_equal("a\xC9", "a\xE9"));
}

TEST(Util, Atoll) {
    EXPECT_EQ(my_atoll("123abc"), 123);
    EXPECT_EQ(my_atoll("  -7"), -7);
    EXPECT_EQ(my_atoll("x12"), 0);
    EXPECT_EQ(my_atoll(""), 0);
    EXPECT_EQ(my_atoll("+40"), 40);
    EXPECT_EQ(my_atoll("9000000000"), 9000000000LL);
}

// Writes text to a temporary file and reads it back line by line.
std::vector<std::string> read_lines(const std::string& text, int size,
                                    std::vector<bool>* results = nullptr) {
    FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    std::vector<std::string> lines;
    std::vector<char> buffer(static_cast<size_t>(size) + 8, '#');
    while (my_file_read_line(file, buffer.data(), size)) {
        EXPECT_LT(std::strlen(buffer.data()), static_cast<size_t>(size));
        lines.emplace_back(buffer.data());
    }
    if (results != nullptr) results->push_back(my_file_read_line(file, buffer.data(), size));
    std::fclose(file);
    return lines;
}

TEST(Util, ReadLineCases) {
    struct read_case_t {
        const char* name;
        std::string text;
        int size;
        std::vector<std::string> lines;
    };
    const read_case_t cases[] = {
        {"two lines", "uci\nisready\n", 65536, {"uci", "isready"}},
        {"last line without line feed", "uci\nquit", 65536, {"uci", "quit"}},
        {"empty lines", "\n\nx\n", 65536, {"", "", "x"}},
        {"carriage return before line feed",
         "go depth 5\r\nstop\r\n",
         65536,
         {"go depth 5", "stop"}},
        {"carriage return elsewhere stays", "a\rb\n\r", 65536, {"a\rb", "\r"}},
        {"no input", "", 65536, {}},
        // A full buffer that ends in a CR: the next byte decides.
        {"line feed past a full buffer ends its line", "bbbbbb\r\nxy\n", 8, {"bbbbbb", "xy"}},
        {"other byte past a full buffer stays", "bbbbbb\rxy\n", 8, {"bbbbbb\r", "xy"}},
        {"end past a full buffer", "bbbbbb\r", 8, {"bbbbbb\r"}},
        {"second CR before the line feed", "bbbbb\r\r\nxy\n", 8, {"bbbbb\r", "xy"}},
        {"CR LF right at the buffer's end", "bbbbb\r\nxy\n", 8, {"bbbbb", "xy"}},
    };
    for (const read_case_t& c : cases) {
        std::vector<bool> after;
        EXPECT_EQ(read_lines(c.text, c.size, &after), c.lines) << c.name;
        EXPECT_FALSE(after.at(0)) << c.name;
    }
}

TEST(Util, LongLineComesInPieces) {
    const std::string long_line(65535 + 10, 'a');
    const std::vector<std::string> lines = read_lines(long_line + "\nnext\n", 65536);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 65535u);
    EXPECT_EQ(lines[1], std::string(10, 'a'));
    EXPECT_EQ(lines[2], "next");
    // A line of exactly the limit leaves its line feed for the next call.
    const std::vector<std::string> exact = read_lines(std::string(7, 'b') + "\n", 8);
    EXPECT_EQ(exact, (std::vector<std::string>{std::string(7, 'b'), ""}));
}

// Runs body in a child process, where descriptor 0 may be replaced; body
// ends the child with _exit, 0 for success and the failed step's code otherwise.
template <typename Body>
void expect_child_succeeds(Body body) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        body();
        _exit(99);  // a body that forgot to end the child
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// In a child process: descriptor 0 becomes a pipe holding two lines; after
// the first, the rest is held in util's buffer and must be reported so.
TEST(Util, StandardInputIsReadFromDescriptorZero) {
    expect_child_succeeds([] {
        int fds[2];
        if (pipe(fds) != 0) _exit(10);
        const char text[] = "position startpos\r\ngo\n";
        if (write(fds[1], text, sizeof(text) - 1) != static_cast<ssize_t>(sizeof(text) - 1))
            _exit(11);
        close(fds[1]);
        if (dup2(fds[0], 0) < 0) _exit(12);
        util_init();
        char line[64];
        if (util_input_buffered()) _exit(13);
        if (!my_file_read_line(stdin, line, sizeof(line)) ||
            std::strcmp(line, "position startpos") != 0)
            _exit(14);
        if (!util_input_buffered()) _exit(15);
        if (!my_file_read_line(stdin, line, sizeof(line)) || std::strcmp(line, "go") != 0)
            _exit(16);
        if (util_input_buffered()) _exit(17);
        if (my_file_read_line(stdin, line, sizeof(line))) _exit(18);
        _exit(0);
    });
}

// In a child process: a line whose bytes reach descriptor 0 in pieces is
// gathered across reads that never wait, and comes back whole at its end.
TEST(Util, StandardInputLineInPiecesIsGatheredWithoutWaiting) {
    expect_child_succeeds([] {
        int fds[2];
        if (pipe(fds) != 0 || dup2(fds[0], 0) < 0) _exit(10);
        util_init();
        char line[16];
        int32_t length = 0;
        struct step_t {
            const char* arrives;  // written before the read
            stdin_read result;
            const char* text;  // the buffer after it
        };
        const step_t steps[] = {
            {"", stdin_read::partial, ""},
            {"isre", stdin_read::partial, "isre"},
            {"ady\r", stdin_read::partial, "isready\r"},
            {"\nst", stdin_read::line, "isready"},
            {"", stdin_read::partial, "st"},
            {"op\r\nquit\n", stdin_read::line, "stop"},
            {"", stdin_read::line, "quit"},
            {"a\rb", stdin_read::partial, "a\rb"},
        };
        int code = 11;
        for (const step_t& step : steps) {
            const ssize_t size = ssize_t(std::strlen(step.arrives));
            if (write(fds[1], step.arrives, size_t(size)) != size) _exit(code);
            const stdin_read got = my_stdin_read_line(line, sizeof line, &length, input_available);
            if (got != step.result || std::strcmp(line, step.text) != 0) _exit(code + 1);
            if (got == stdin_read::line) length = 0;
            code += 2;
        }
        // At the end of input the last line counts without its line feed.
        close(fds[1]);
        if (my_stdin_read_line(line, sizeof line, &length, input_available) != stdin_read::line ||
            std::strcmp(line, "a\rb") != 0)
            _exit(30);
        length = 0;
        if (my_stdin_read_line(line, sizeof line, &length, input_available) != stdin_read::end)
            _exit(31);
        _exit(0);
    });
}

// In a child process: descriptor 0 is a pipe left non-blocking, as a
// controller may hand it over. A reader that must not wait comes back with
// nothing; one that may wait waits for the line instead of failing.
TEST(Util, NonBlockingStandardInputIsWaitedOn) {
    expect_child_succeeds([] {
        int fds[2];
        if (pipe(fds) != 0 || dup2(fds[0], 0) < 0) _exit(10);
        if (fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK) != 0) _exit(11);
        util_init();
        // Says input waits where none does: the read itself finds none.
        const auto says_waiting = [] { return true; };
        char line[16];
        int32_t length = 0;
        if (my_stdin_read_line(line, sizeof line, &length, says_waiting) != stdin_read::partial ||
            length != 0)
            _exit(12);
        if (my_stdin_skip_line(says_waiting)) _exit(13);
        // The line comes a little later, from another process.
        const pid_t writer = fork();
        if (writer < 0) _exit(14);
        if (writer == 0) {
            usleep(200000);
            const char text[] = "uci\r\n";
            _exit(write(fds[1], text, sizeof(text) - 1) == ssize_t(sizeof(text) - 1) ? 0 : 1);
        }
        close(fds[1]);
        if (!my_file_read_line(stdin, line, sizeof line) || std::strcmp(line, "uci") != 0)
            _exit(15);
        if (my_file_read_line(stdin, line, sizeof line)) _exit(16);
        int status = 0;
        if (waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            _exit(17);
        _exit(0);
    });
}

TEST(Util, StandardInputReadErrorIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto read_a_directory = [] {
        const int directory = open("/", O_RDONLY | O_DIRECTORY);
        if (directory < 0 || dup2(directory, 0) < 0) _exit(10);
        char line[16];
        my_file_read_line(stdin, line, sizeof line);
        _exit(11);
    };
    EXPECT_EXIT(read_a_directory(), ::testing::ExitedWithCode(1),
                "^my_file_read_line\\(\\): fgets\\(\\): Is a directory\n$");
}

TEST(Util, FatalWritesItsMessageAndExitsWithOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(my_fatal("board_from_fen(): bad FEN (pos=%d)\n", 3), ::testing::ExitedWithCode(1),
                "^board_from_fen\\(\\): bad FEN \\(pos=3\\)\n$");
}

TEST(Util, MallocGivesUsableMemory) {
    char* block = static_cast<char*>(my_malloc(1000));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 1000);
    std::free(block);
}

TEST(Util, StopwatchStartsNearZero) {
    stopwatch_t timer{};
    my_timer_start(&timer);
    EXPECT_TRUE(timer.is_running);
    const double real = my_timer_elapsed_real(&timer);
    EXPECT_GE(real, 0.0);
    EXPECT_LT(real, 1.0);
    EXPECT_GE(my_timer_elapsed_cpu(&timer), 0.0);
    // A stopped watch shows its accumulators alone.
    stopwatch_t stopped{};
    stopped.real_accum = 2.5;
    EXPECT_EQ(my_timer_elapsed_real(&stopped), 2.5);
}

}  // namespace
