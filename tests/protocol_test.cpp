// Protocol output and the input test over real pipes.
#include "protocol.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "posix.h"
#include "util.h"

namespace {

// Points descriptor `fd` at a fresh pipe for the test's lifetime.
class RedirectedFd {
   public:
    explicit RedirectedFd(int fd) : fd_(fd) {
        EXPECT_EQ(pipe(pipe_), 0);
        saved_ = dup(fd_);
        dup2(fd_ == 0 ? pipe_[0] : pipe_[1], fd_);
    }
    ~RedirectedFd() {
        dup2(saved_, fd_);
        close(saved_);
        close_reader();
        close_writer();
    }
    int reader() const { return pipe_[0]; }
    int writer() const { return pipe_[1]; }
    void close_writer() {
        if (pipe_[1] >= 0) close(pipe_[1]);
        pipe_[1] = -1;
        if (fd_ == 1) dup2(saved_, 1);  // the pipe's last writer must go too
    }
    void close_reader() {
        if (pipe_[0] >= 0) close(pipe_[0]);
        pipe_[0] = -1;
    }

   private:
    int fd_;
    int saved_ = -1;
    int pipe_[2] = {-1, -1};
};

std::string read_all(int fd) {
    std::string text;
    char chunk[8192];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof(chunk))) > 0) text.append(chunk, static_cast<size_t>(got));
    return text;
}

TEST(ProtocolSend, WritesFormattedLinesWithNewline) {
    RedirectedFd out(1);
    send("readyok");
    send("bestmove %s ponder %s", "e2e4", "e7e5");
    send("info time %.0f nodes %" PRId64 " nps %.0f", 1234.6, static_cast<int64_t>(9000000000LL),
         0.4);
    send("%s", "100% sure %d");  // outside text is never a format
    out.close_writer();
    EXPECT_EQ(read_all(out.reader()),
              "readyok\nbestmove e2e4 ponder e7e5\ninfo time 1235 nodes 9000000000 nps 0\n100% "
              "sure %d\n");
}

TEST(ProtocolSend, OverlongLineIsCutAndKeepsItsNewline) {
    RedirectedFd out(1);
    const std::string long_text(3 * send_buffer_size, 'x');
    send("option name BookFile type string default %s", long_text.c_str());
    send("next");
    out.close_writer();
    const std::string text = read_all(out.reader());
    const size_t first_end = text.find('\n');
    ASSERT_NE(first_end, std::string::npos);
    EXPECT_EQ(first_end, static_cast<size_t>(send_buffer_size - 1));
    EXPECT_EQ(text.substr(first_end + 1), "next\n");
}

TEST(ProtocolSend, ClosedReaderDoesNotKillTheProcess) {
    RedirectedFd out(1);
    out.close_reader();
    send("nobody listens");  // SIGPIPE would end the test here
    SUCCEED();
}

TEST(ProtocolSend, CaptureHookTakesTheLineInstead) {
    static std::string seen;
    send_capture_hook = [](const char* line) { seen = line; };
    send("readyok %d", 7);
    send_capture_hook = nullptr;
    EXPECT_EQ(seen, "readyok 7");
}

// Descriptor 1 on a pipe or on one end of a socket pair, O_NONBLOCK set, for
// the test's lifetime. The socket's small send buffer makes it take long
// lines in parts.
class NonBlockingStdout {
   public:
    explicit NonBlockingStdout(bool socket) {
        if (socket) {
            EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0);
            const int size = 4096;
            setsockopt(ends_[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
        } else {
            EXPECT_EQ(pipe(ends_), 0);
        }
        fcntl(ends_[1], F_SETFL, fcntl(ends_[1], F_GETFL) | O_NONBLOCK);
        saved_ = dup(1);
        dup2(ends_[1], 1);
        close(ends_[1]);
    }
    ~NonBlockingStdout() {
        dup2(saved_, 1);
        close(saved_);
        close(ends_[0]);
    }
    int reader() const { return ends_[0]; }

   private:
    int ends_[2] = {-1, -1};
    int saved_ = -1;
};

// The i-th line of writer w: its own length, so a cut or a mix shows.
std::string numbered_line(int writer, int i) {
    const std::string head = std::to_string(writer) + " " + std::to_string(i) + " ";
    return head +
           std::string(static_cast<size_t>((i * 337) % 3000), 'a' + static_cast<char>(writer));
}

TEST(ProtocolSendConcurrency, NonBlockingOutputGetsEveryLineWholeFromEveryThread) {
    constexpr int writers = 4;
    constexpr int lines_each = 300;
    size_t total = 0;
    for (int w = 0; w < writers; w++)
        for (int i = 0; i < lines_each; i++) total += numbered_line(w, i).size() + 1;

    for (bool socket : {false, true}) {
        SCOPED_TRACE(socket ? "socket" : "pipe");
        NonBlockingStdout out(socket);
        std::atomic<int> done{0};
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; w++) {
            threads.emplace_back([w, &done] {
                for (int i = 0; i < lines_each; i++) send("%s", numbered_line(w, i).c_str());
                done++;
            });
        }
        // Nobody reads at first: the output fills, and the writers must wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string text;
        char chunk[700];
        for (;;) {
            pollfd ready = {out.reader(), POLLIN, 0};
            if (poll(&ready, 1, 100) > 0) {
                const ssize_t got = read(out.reader(), chunk, sizeof(chunk));
                if (got <= 0) break;
                text.append(chunk, static_cast<size_t>(got));
            } else if (done == writers) {
                break;  // all written, all read
            }
        }
        for (std::thread& thread : threads) thread.join();
        ASSERT_EQ(text.size(), total);

        std::istringstream lines(text);
        std::string line;
        int next[writers] = {};
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            int w = -1, i = -1;
            words >> w >> i;
            ASSERT_TRUE(w >= 0 && w < writers) << line.substr(0, 40);
            ASSERT_EQ(i, next[w]) << "writer " << w;
            ASSERT_EQ(line, numbered_line(w, i));
            next[w]++;
        }
        for (int w = 0; w < writers; w++) EXPECT_EQ(next[w], lines_each);
    }
}

// A child process's exit code, or -1 when it has not ended within ten seconds
// (it is killed then).
int exit_code_of(pid_t child) {
    for (int i = 0; i < 5000; i++) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        usleep(2000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

int bytes_waiting(int fd) {
    int count = 0;
    ioctl(fd, FIONREAD, &count);
    return count;
}

// A child process whose standard output is `output`: one thread writes text
// there, and once a byte comes on `go` the process ends as "quit" ends it.
pid_t write_then_end_in_child(int output, bool nonblocking, const std::string& text, int go) {
    const pid_t child = fork();
    if (child != 0) return child;
    dup2(output, 1);
    if (nonblocking) fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
    std::thread([&text] { my_stdout_write(text.data(), text.size()); }).detach();
    char byte;
    if (read(go, &byte, 1) != 1) _exit(3);
    my_stdout_close();
    _exit(0);
}

// The process ends at once on "quit"; a text that a non-blocking output has
// taken in part must still go out whole first.
TEST(ProtocolSend, EndOfProcessFinishesATextAlreadyInPart) {
    const std::string text(1 << 20, 'q');
    int ends[2], go[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = write_then_end_in_child(ends[1], true, text, go[0]);
    close(ends[1]);
    // Part of the text is out, and the rest waits for room.
    while (bytes_waiting(ends[0]) == 0) usleep(1000);
    ASSERT_EQ(write(go[1], "x", 1), 1);
    EXPECT_EQ(read_all(ends[0]), text);
    EXPECT_EQ(exit_code_of(child), 0);
    for (int fd : {ends[0], go[0], go[1]}) close(fd);
}

// A blocking output is not waited for at the end: a controller that no longer
// reads must not keep the engine from ending.
TEST(ProtocolSend, EndOfProcessDoesNotWaitForABlockingOutput) {
    int ends[2], go[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(pipe(go), 0);
    const int capacity = fcntl(ends[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    const std::string text(static_cast<size_t>(capacity) * 2, 'q');
    const pid_t child = write_then_end_in_child(ends[1], false, text, go[0]);
    close(ends[1]);
    // The output is full, and the writer waits inside its write.
    while (bytes_waiting(ends[0]) < capacity) usleep(1000);
    ASSERT_EQ(write(go[1], "x", 1), 1);
    EXPECT_EQ(exit_code_of(child), 0);
    for (int fd : {ends[0], go[0], go[1]}) close(fd);
}

TEST(InputAvailable, EmptyPipeIsNotWaiting) {
    RedirectedFd in(0);
    EXPECT_FALSE(input_available());
    EXPECT_FALSE(input_available());
}

TEST(InputAvailable, WaitingLineIsSeenAndTheBufferedRestToo) {
    RedirectedFd in(0);
    const char text[] = "isready\nstop\n";
    ASSERT_EQ(write(in.writer(), text, sizeof(text) - 1), static_cast<ssize_t>(sizeof(text) - 1));
    EXPECT_TRUE(input_available());
    char line[64];
    ASSERT_TRUE(my_file_read_line(stdin, line, sizeof(line)));
    EXPECT_STREQ(line, "isready");
    // "stop" now sits in the reader's buffer, not in the pipe: it still counts.
    EXPECT_TRUE(input_available());
    ASSERT_TRUE(my_file_read_line(stdin, line, sizeof(line)));
    EXPECT_STREQ(line, "stop");
    EXPECT_FALSE(input_available());
}

TEST(InputAvailable, ClosedPipeCountsAsWaitingAndReadsAsEnd) {
    RedirectedFd in(0);
    in.close_writer();
    EXPECT_TRUE(input_available());
    char line[64];
    EXPECT_FALSE(my_file_read_line(stdin, line, sizeof(line)));
}

TEST(InputAvailable, RegularFileIsAlwaysWaiting) {
    char path[] = "/tmp/velkor_input_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    unlink(path);
    const int saved = dup(0);
    dup2(fd, 0);
    EXPECT_TRUE(input_available());
    EXPECT_TRUE(input_available());
    dup2(saved, 0);
    close(saved);
    close(fd);
}

}  // namespace
