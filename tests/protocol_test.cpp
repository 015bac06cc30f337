// Protocol output and the input test over real pipes.
#include "protocol.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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
