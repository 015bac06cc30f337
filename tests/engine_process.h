// Drives the built engine as a child process over two pipes, as a controller
// would, with a time limit on every wait. Shared by the end-to-end suites.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// How the child starts, where a test needs more than the plain pipes.
struct EngineStart {
    std::string directory;            // its working directory; empty: the test's own
    bool nonblocking_input = false;   // standard input handed over with O_NONBLOCK set
    bool nonblocking_output = false;  // standard output handed over with O_NONBLOCK set
    // One stream as both standard input and output, with O_NONBLOCK set: the
    // flag of the one is then the flag of the other, and such a stream may
    // take only part of a line.
    enum class OneStream { none, socket, terminal };
    OneStream one_stream = OneStream::none;
};

// A terminal, ends[0] its controlling side and ends[1] the program's, that
// passes bytes through as they are: no echo, no output translation.
inline bool open_raw_terminal(int ends[2]) {
    ends[0] = posix_openpt(O_RDWR | O_NOCTTY);
    if (ends[0] < 0 || grantpt(ends[0]) != 0 || unlockpt(ends[0]) != 0) return false;
    ends[1] = open(ptsname(ends[0]), O_RDWR | O_NOCTTY);
    termios mode;
    if (ends[1] < 0 || tcgetattr(ends[1], &mode) != 0) return false;
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    return tcsetattr(ends[1], TCSANOW, &mode) == 0;
}

class EngineProcess {
   public:
    explicit EngineProcess(const std::vector<std::string>& arguments = {},
                           const EngineStart& how = {}) {
        int to_child[2], from_child[2], errors[2];
        one_stream_ = how.one_stream;
        if (one_stream_ != EngineStart::OneStream::none) {
            int ends[2];
            if (!open_one_stream(one_stream_, ends)) {
                ADD_FAILURE() << "one stream";
                return;
            }
            // Each side holds its end twice, one descriptor per direction, so
            // the pipes' code below serves it unchanged.
            to_child[0] = ends[1];
            from_child[1] = dup(ends[1]);
            to_child[1] = ends[0];
            from_child[0] = dup(ends[0]);
        } else if (pipe(to_child) != 0 || pipe(from_child) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        if (pipe(errors) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            dup2(errors[1], 2);
            for (int fd :
                 {to_child[0], to_child[1], from_child[0], from_child[1], errors[0], errors[1]})
                close(fd);
            if (!how.directory.empty() && chdir(how.directory.c_str()) != 0) _exit(126);
            const bool input_flag =
                how.nonblocking_input || how.one_stream != EngineStart::OneStream::none;
            if (input_flag && fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK) != 0) _exit(126);
            if (how.nonblocking_output && fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK) != 0)
                _exit(126);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(VELKOR_BINARY));
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(VELKOR_BINARY, argv.data());
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        close(errors[1]);
        input_ = to_child[1];
        output_ = from_child[0];
        errors_ = errors[0];
        signal(SIGPIPE, SIG_IGN);
    }

    ~EngineProcess() {
        if (input_ >= 0) close(input_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
        if (errors_ >= 0) close(errors_);
    }

    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    void write_line(const std::string& line) { write_raw(line + "\n"); }

    void write_raw(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t written = write(input_, text.data() + done, text.size() - done);
            if (written <= 0) {
                ADD_FAILURE() << "engine input closed";
                return;
            }
            done += static_cast<size_t>(written);
        }
        bytes_sent_ += text.size();
    }

    // What write_raw() has sent, the bytes the engine can read.
    long long bytes_sent() const { return bytes_sent_; }

    // End of input; on one stream the engine can still write.
    void close_input() {
        if (input_ < 0) return;
        if (one_stream_ == EngineStart::OneStream::socket) shutdown(input_, SHUT_WR);
        // A terminal's end-of-file character, at the start of a line.
        if (one_stream_ == EngineStart::OneStream::terminal && write(input_, "\x04", 1) != 1)
            ADD_FAILURE() << "engine input closed";
        close(input_);
        input_ = -1;
    }

    // The next line within `seconds`; false on timeout or end of output.
    bool read_line(std::string* line, double seconds) {
        const double deadline = now() + seconds;
        for (;;) {
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                *line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            const double left = deadline - now();
            if (left <= 0.0 || eof_) return false;
            pollfd ready = {output_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left * 1000.0) + 1) <= 0) continue;
            char chunk[65536];
            const ssize_t got = read(output_, chunk, sizeof(chunk));
            if (got <= 0) {
                eof_ = true;
                continue;
            }
            buffer_.append(chunk, static_cast<size_t>(got));
        }
    }

    // Takes what the output holds, at most `bytes` of it, without waiting;
    // read_line() hands it on.
    void read_at_most(size_t bytes) {
        pollfd ready = {output_, POLLIN, 0};
        if (eof_ || poll(&ready, 1, 0) <= 0) return;
        std::string chunk(bytes, '\0');
        const ssize_t got = read(output_, chunk.data(), bytes);
        if (got <= 0) {
            eof_ = true;
            return;
        }
        buffer_.append(chunk, 0, static_cast<size_t>(got));
    }

    // Reads lines until one satisfies `done` (included in the result). Sets
    // *found; on timeout every line read so far is returned.
    std::vector<std::string> read_until(const std::function<bool(const std::string&)>& done,
                                        double seconds, bool* found) {
        std::vector<std::string> lines;
        const double deadline = now() + seconds;
        std::string line;
        *found = false;
        while (read_line(&line, deadline - now())) {
            lines.push_back(line);
            if (done(line)) {
                *found = true;
                break;
            }
        }
        return lines;
    }

    std::vector<std::string> read_until_prefix(const std::string& prefix, double seconds,
                                               bool* found) {
        return read_until([&](const std::string& line) { return line.rfind(prefix, 0) == 0; },
                          seconds, found);
    }

    // Every line that arrives within `seconds` (for checking that nothing comes).
    std::vector<std::string> read_for(double seconds) {
        std::vector<std::string> lines;
        const double deadline = now() + seconds;
        std::string line;
        while (read_line(&line, deadline - now())) lines.push_back(line);
        return lines;
    }

    // Exit code within `seconds`; -1 when still running, -2 on a signal. A
    // child still running is killed only by the destructor.
    int wait_exit(double seconds) {
        const double deadline = now() + seconds;
        while (now() < deadline) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                reaped_ = true;
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return -2;
            }
            usleep(2000);
        }
        return -1;
    }

    std::string read_errors() {
        std::string text;
        char chunk[4096];
        for (;;) {
            pollfd ready = {errors_, POLLIN, 0};
            if (poll(&ready, 1, 0) <= 0) break;
            const ssize_t got = read(errors_, chunk, sizeof(chunk));
            if (got <= 0) break;
            text.append(chunk, static_cast<size_t>(got));
        }
        return text;
    }

    pid_t pid() const { return pid_; }

    // What came after the last line end: a line cut off at the end of output.
    const std::string& unterminated() const { return buffer_; }

    static double now() {
        timespec clock;
        clock_gettime(CLOCK_MONOTONIC, &clock);
        return static_cast<double>(clock.tv_sec) + static_cast<double>(clock.tv_nsec) * 1e-9;
    }

   private:
    // ends[0] the controller's, ends[1] the engine's.
    static bool open_one_stream(EngineStart::OneStream kind, int ends[2]) {
        if (kind == EngineStart::OneStream::socket)
            return socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0;
        return open_raw_terminal(ends);
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    bool eof_ = false;
    bool reaped_ = false;
    long long bytes_sent_ = 0;
    EngineStart::OneStream one_stream_ = EngineStart::OneStream::none;
    std::string buffer_;
};
