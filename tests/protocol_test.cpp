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
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"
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

// What arrives at fd until the end of output, or until `seconds` have passed
// (then *ended is false). A terminal whose other side is all closed reads
// EIO: that is its end of output. Small pieces make room come in small
// steps, so a writer gets it in parts.
std::string read_to_end(int fd, double seconds, bool* ended = nullptr, size_t piece = 65536) {
    const double deadline = EngineProcess::now() + seconds;
    std::string text;
    std::vector<char> chunk(piece);
    bool end = false;
    for (;;) {
        const double left = deadline - EngineProcess::now();
        if (left <= 0.0) break;
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left * 1000.0) + 1) <= 0) continue;
        const ssize_t got = read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            end = true;
            break;
        }
        text.append(chunk.data(), static_cast<size_t>(got));
    }
    if (ended != nullptr) *ended = end;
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
    EXPECT_EQ(read_to_end(out.reader(), 10.0),
              "readyok\nbestmove e2e4 ponder e7e5\ninfo time 1235 nodes 9000000000 nps 0\n100% "
              "sure %d\n");
}

TEST(ProtocolSend, OverlongLineIsCutAndKeepsItsNewline) {
    RedirectedFd out(1);
    const std::string long_text(3 * send_buffer_size, 'x');
    send("option name BookFile type string default %s", long_text.c_str());
    send("next");
    out.close_writer();
    const std::string text = read_to_end(out.reader(), 10.0);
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

// True once at least `least` bytes wait at fd, false when they did not come
// within `seconds`.
bool wait_for_bytes(int fd, double seconds, int least = 1) {
    const double deadline = EngineProcess::now() + seconds;
    while (bytes_waiting(fd) < least) {
        if (EngineProcess::now() > deadline) return false;
        usleep(1000);
    }
    return true;
}

// Empty when got is want, else where they part, without printing either.
std::string difference(const std::string& got, const std::string& want) {
    size_t same = 0;
    while (same < got.size() && same < want.size() && got[same] == want[same]) same++;
    if (same == got.size() && same == want.size()) return "";
    return std::to_string(got.size()) + " bytes for " + std::to_string(want.size()) +
           ", alike up to byte " + std::to_string(same);
}

// The kinds of standard output a controller may hand over; each takes a
// line in part where it is short of room.
enum class Output { socket, pipe, terminal };

const char* name_of(Output kind) {
    switch (kind) {
        case Output::socket:
            return "socket";
        case Output::pipe:
            return "pipe";
        case Output::terminal:
            return "terminal";
    }
    return "?";
}

// ends[0] the reader's, ends[1] the writer's. A socket's send buffer is set
// where send_buffer > 0.
bool open_output(Output kind, int ends[2], int send_buffer = 0) {
    if (kind == Output::pipe) return pipe(ends) == 0;
    if (kind == Output::socket) {
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return false;
        return send_buffer <= 0 ||
               setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof(send_buffer)) == 0;
    }
    return open_raw_terminal(ends);
}

// Writes filler bytes to the non-blocking writer until it takes none; the
// count, or 0 when it never settled. A terminal hands what it took on to its
// reader's side a moment later and so has room again: full is when that has
// stopped.
size_t fill_to_brim(int reader, int writer) {
    const std::string chunk(4096, 'f');
    size_t filled = 0;
    int last_waiting = -1;
    for (int round = 0, settled = 0; settled < 3; round++) {
        if (round == 250) return 0;
        size_t taken = 0;
        for (size_t size : {chunk.size(), size_t{1}}) {
            ssize_t written;
            while ((written = write(writer, chunk.data(), size)) > 0)
                taken += static_cast<size_t>(written);
            if (errno != EAGAIN && errno != EWOULDBLOCK) return 0;
        }
        filled += taken;
        usleep(20000);
        const int waiting = bytes_waiting(reader);
        settled = taken == 0 && waiting == last_waiting ? settled + 1 : 0;
        last_waiting = waiting;
    }
    return filled;
}

// The i-th line of writer w: its own length, at least `least` bytes after its
// numbers, so a cut or a mix shows.
std::string numbered_line(int writer, int i, size_t least = 0) {
    const std::string head = std::to_string(writer) + " " + std::to_string(i) + " ";
    return head + std::string(least + static_cast<size_t>((i * 337) % 3000),
                              'a' + static_cast<char>(writer));
}

constexpr int line_writers = 4;
constexpr int lines_each = 300;

// Forks a child whose standard output is `output`, the reader's end (where
// given) closed in it: the child's pid in the parent, 0 in the child.
pid_t fork_onto_output(int output, int reader = -1) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child != 0) return child;
    if (reader >= 0) close(reader);
    dup2(output, 1);
    close(output);
    return 0;
}

// A child process whose standard output is `output`, where line_writers
// threads write lines_each lines each, through send() or, for texts longer
// than send() takes, straight through the writer; it ends when all are out.
pid_t write_lines_in_child(int output, int reader, bool nonblocking, size_t least) {
    const pid_t child = fork_onto_output(output, reader);
    if (child != 0) return child;
    if (nonblocking && fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK) != 0) _exit(3);
    std::vector<std::thread> threads;
    for (int w = 0; w < line_writers; w++) {
        threads.emplace_back([w, least] {
            for (int i = 0; i < lines_each; i++) {
                const std::string line = numbered_line(w, i, least);
                if (least == 0) {
                    send("%s", line.c_str());
                } else {
                    const std::string text = line + "\n";
                    my_stdout_write(text.data(), text.size());
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    _exit(0);
}

// Empty when text holds every writer's lines once each, whole, unmixed and
// in their order; else the first fault, briefly.
std::string first_fault(const std::string& text, size_t least) {
    std::istringstream lines(text);
    std::string line;
    int next[line_writers] = {};
    for (int n = 0; std::getline(lines, line); n++) {
        std::istringstream words(line);
        int w = -1, i = -1;
        words >> w >> i;
        const std::string where = "line " + std::to_string(n) + " (writer " + std::to_string(w) +
                                  ", number " + std::to_string(i) + ", " +
                                  std::to_string(line.size()) + " bytes, \"" + line.substr(0, 24) +
                                  "\"): ";
        if (w < 0 || w >= line_writers) return where + "no writer's";
        if (i != next[w]) return where + "writer's next is " + std::to_string(next[w]);
        const std::string want = numbered_line(w, i, least);
        if (line != want) return where + "cut or mixed, not its " + std::to_string(want.size());
        next[w]++;
    }
    if (!text.empty() && text.back() != '\n') return "the last line has no line end";
    for (int w = 0; w < line_writers; w++)
        if (next[w] != lines_each)
            return "writer " + std::to_string(w) + ": " + std::to_string(next[w]) + " lines";
    return "";
}

struct LinesRow {
    const char* name;
    Output kind;
    bool nonblocking;
    int send_buffer;
    // Texts longer than the send buffer: a blocking socket takes each one's
    // write in pieces, and only the writer's one text at a time keeps other
    // threads' pieces from coming between them.
    bool longer_than_buffer;
};

void check_lines_of_every_thread(const LinesRow& row, double seconds) {
    int ends[2];
    ASSERT_TRUE(open_output(row.kind, ends, row.send_buffer));
    size_t least = 0;
    if (row.longer_than_buffer) {
        int buffer = 0;
        socklen_t size = sizeof(buffer);
        ASSERT_EQ(getsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &buffer, &size), 0);
        least = static_cast<size_t>(buffer) + 1;
    }
    const pid_t child = write_lines_in_child(ends[1], ends[0], row.nonblocking, least);
    close(ends[1]);
    // Nobody reads at first: the output fills, and the writers must wait.
    usleep(100000);
    bool ended = false;
    const std::string text = read_to_end(ends[0], seconds, &ended, 700);
    close(ends[0]);
    EXPECT_TRUE(ended) << "the writers had not finished; " << text.size() << " bytes came";
    EXPECT_EQ(exit_code_of(child), 0);
    EXPECT_EQ(first_fault(text, least), "");
}

TEST(ProtocolSendConcurrency, EveryOutputGetsEveryLineWholeFromEveryThread) {
    const LinesRow rows[] = {
        {"non-blocking pipe", Output::pipe, true, 0, false},
        // The small send buffer makes it take long lines in parts.
        {"non-blocking socket", Output::socket, true, 4096, false},
        // A size of 1 gets the smallest the kernel allows.
        {"blocking socket", Output::socket, false, 1, true},
    };
    for (const LinesRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Far more than a row needs: a writer that hangs fails its row, and
        // the next rows still get their own time.
        check_lines_of_every_thread(row, 20.0);
    }
}

// A child process whose standard output is `output`: one thread writes text
// there, and once a byte comes on `go` the process ends as "quit" ends it.
// Where `closed` is given, the child first says there that my_stdout_close()
// has returned, and ends at the next byte on `go`.
pid_t write_then_end_in_child(int output, bool nonblocking, const std::string& text, int go,
                              int closed = -1) {
    const pid_t child = fork_onto_output(output);
    if (child != 0) return child;
    if (nonblocking) fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
    std::thread([&text] { my_stdout_write(text.data(), text.size()); }).detach();
    char byte;
    if (read(go, &byte, 1) != 1) _exit(3);
    my_stdout_close();
    if (closed >= 0 && (write(closed, "c", 1) != 1 || read(go, &byte, 1) != 1)) _exit(4);
    _exit(0);
}

// Bytes that tell where in it a cut falls.
std::string long_text() {
    std::string text(1 << 20, ' ');
    for (size_t i = 0; i < text.size(); i++) text[i] = static_cast<char>('a' + i % 23);
    return text;
}

const Output every_output[] = {Output::socket, Output::pipe, Output::terminal};

// The process ends at once on "quit", yet a text that a non-blocking output
// has taken in part goes out whole first where the reader comes straight
// back. A reader who is gone, its end still open, must see the process end all
// the same, the rest of the text given up.
TEST(ProtocolSend, EndOfProcessWithATextAlreadyInPart) {
    const std::string text = long_text();
    for (bool reader_back : {true, false}) {
        for (Output kind : every_output) {
            SCOPED_TRACE(std::string(name_of(kind)) +
                         (reader_back ? ", reader back" : ", reader gone"));
            int ends[2], go[2];
            ASSERT_TRUE(open_output(kind, ends));
            ASSERT_EQ(pipe(go), 0);
            const pid_t child = write_then_end_in_child(ends[1], true, text, go[0]);
            close(ends[1]);
            // Part of the text is out, and the rest waits for room.
            ASSERT_TRUE(wait_for_bytes(ends[0], 10.0));
            ASSERT_EQ(write(go[1], "x", 1), 1);
            if (reader_back) {
                EXPECT_EQ(difference(read_to_end(ends[0], 10.0), text), "");
                EXPECT_EQ(exit_code_of(child), 0);
            } else {
                EXPECT_EQ(exit_code_of(child), 0);
                bool ended = false;
                const std::string got = read_to_end(ends[0], 10.0, &ended);
                EXPECT_TRUE(ended);
                EXPECT_GT(got.size(), 0u);
                EXPECT_LT(got.size(), text.size());
                EXPECT_EQ(difference(got, text.substr(0, got.size())), "");
            }
            for (int fd : {ends[0], go[0], go[1]}) close(fd);
        }
    }
}

// A text of which not a byte is out yet is not waited for at the end, and
// does not start after it even when room comes.
TEST(ProtocolSend, EndOfProcessDoesNotWaitForATextNotBegun) {
    const std::string text(1000, 't');
    for (Output kind : every_output) {
        SCOPED_TRACE(name_of(kind));
        int ends[2], go[2], closed[2];
        ASSERT_TRUE(open_output(kind, ends));
        ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
        const size_t filler = fill_to_brim(ends[0], ends[1]);
        ASSERT_GT(filler, 0u);
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(closed), 0);
        const pid_t child = write_then_end_in_child(ends[1], true, text, go[0], closed[1]);
        close(ends[1]);
        close(closed[1]);
        // The writer waits for room; where it has not got there yet, the end
        // comes first, and nothing may start either.
        usleep(100000);
        ASSERT_EQ(write(go[1], "x", 1), 1);
        // Room comes only once my_stdout_close() has returned: room before
        // it could fairly let the writer win the race to the first byte.
        char said = 0;
        ASSERT_TRUE(wait_for_bytes(closed[0], 10.0));
        ASSERT_EQ(read(closed[0], &said, 1), 1);
        // A writer that kept the part lock while nothing was out held the end
        // up for its second, and now sends its text.
        std::string got = read_to_end(ends[0], 0.5);
        ASSERT_EQ(write(go[1], "x", 1), 1);
        got += read_to_end(ends[0], 10.0);
        EXPECT_EQ(exit_code_of(child), 0);
        EXPECT_EQ(got.size(), filler);
        EXPECT_EQ(got.find_first_not_of('f'), std::string::npos);
        for (int fd : {ends[0], go[0], go[1], closed[0]}) close(fd);
    }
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
    // The output is full, and the writer waits inside its write. A writer
    // that never fills it fails here, and the end is still tried.
    EXPECT_TRUE(wait_for_bytes(ends[0], 10.0, capacity)) << "the output never filled";
    ASSERT_EQ(write(go[1], "x", 1), 1);
    EXPECT_EQ(exit_code_of(child), 0);
    for (int fd : {ends[0], go[0], go[1]}) close(fd);
}

// A child process whose standard output is `output`, full: one thread
// writes text there while the process sleeps `seconds`, and then says on
// `report` the processor seconds it spent meanwhile, the seconds that passed,
// and whether the text was still waiting for room. It ends once the text is
// out.
pid_t wait_for_room_in_child(int output, int reader, const std::string& text, int report,
                             double seconds) {
    const pid_t child = fork_onto_output(output, reader);
    if (child != 0) return child;
    std::atomic<bool> out{false};
    std::thread writer([&text, &out] {
        my_stdout_write(text.data(), text.size());
        out = true;
    });
    const double cpu_start = my_cpu_seconds();
    const double wall_start = my_wall_seconds();
    usleep(static_cast<useconds_t>(seconds * 1e6));
    const std::string said = std::to_string(my_cpu_seconds() - cpu_start) + " " +
                             std::to_string(my_wall_seconds() - wall_start) + " " +
                             (out ? "out" : "waiting");
    if (write(report, said.data(), said.size()) != static_cast<ssize_t>(said.size())) _exit(3);
    close(report);
    writer.join();
    _exit(0);
}

// A controller may pause for minutes: a writer that waits for room must sleep
// meanwhile, not spin and burn a processor. The limit leaves room for a slow,
// loaded machine; a writer that spins takes most of the time waited.
TEST(ProtocolSend, WriterWaitingForRoomSpendsNoProcessorTime) {
    const std::string text(1000, 'w');
    for (Output kind : every_output) {
        SCOPED_TRACE(name_of(kind));
        int ends[2], report[2];
        ASSERT_TRUE(open_output(kind, ends));
        ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
        const size_t filler = fill_to_brim(ends[0], ends[1]);
        ASSERT_GT(filler, 0u);
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = wait_for_room_in_child(ends[1], ends[0], text, report[1], 1.0);
        close(ends[1]);
        close(report[1]);
        std::istringstream said(read_to_end(report[0], 20.0));
        double spent = -1.0, waited = -1.0;
        std::string state;
        said >> spent >> waited >> state;
        EXPECT_EQ(state, "waiting") << "the text went out while the output was full";
        EXPECT_GE(waited, 0.9);
        EXPECT_GE(spent, 0.0);
        EXPECT_LT(spent, waited / 4) << "processor seconds spent while waiting for room";
        EXPECT_EQ(difference(read_to_end(ends[0], 10.0), std::string(filler, 'f') + text), "");
        EXPECT_EQ(exit_code_of(child), 0);
        for (int fd : {ends[0], report[0]}) close(fd);
    }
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
