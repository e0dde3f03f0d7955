#pragma once
// A program under test run as a child process: its standard input kept open for lines, its
// standard output and error collected, every wait bounded by a deadline. The destructor kills and
// reaps a child that is still running, so a failing test leaves no process behind.
//
// Limits may be set in the child before it starts: the largest file it may write (RLIMIT_FSIZE,
// with SIGXFSZ ignored, so a write beyond the limit fails with EFBIG instead of killing the
// program, as a full disk makes a write fail). Starting one makes the test program ignore
// SIGPIPE, so that a line written to a child that died fails instead of ending the test program
// before it cleans up.
//
// Thread-safety: none; one test thread drives it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamrel::test {

struct ChildLimits {
    // The largest file the child may write, in bytes; none: the parent's limit.
    std::optional<std::uint64_t> file_size_bytes;
};

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;
    using seconds = std::chrono::seconds;

    ChildProcess(const std::string& program, std::vector<std::string> args, ChildLimits limits = {}) {
        int in[2] = {-1, -1};
        int out[2] = {-1, -1};
        int err[2] = {-1, -1};
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
                if (fd >= 0) ::close(fd);
            }
            start_error_ = "pipe failed";
            return;
        }
        // Everything the child needs is prepared before the fork: between fork and exec only
        // async-signal-safe calls are made.
        std::vector<std::string> words;
        words.push_back(program);
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        // A line written to a child that has died must fail the write (EPIPE), not end the test
        // program with SIGPIPE before it can clean up; the child gets the default back.
        struct sigaction ignore_pipe{};
        ignore_pipe.sa_handler = SIG_IGN;
        if (::sigaction(SIGPIPE, &ignore_pipe, nullptr) != 0) start_error_ = "cannot ignore SIGPIPE";
        const bool limit_size = limits.file_size_bytes.has_value();
        const rlimit size_limit{static_cast<rlim_t>(limits.file_size_bytes.value_or(0)),
                                static_cast<rlim_t>(limits.file_size_bytes.value_or(0))};
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(126);
            struct sigaction default_pipe{};
            default_pipe.sa_handler = SIG_DFL;
            if (::sigaction(SIGPIPE, &default_pipe, nullptr) != 0) ::_exit(126);
            if (limit_size) {
                struct sigaction ignore{};
                ignore.sa_handler = SIG_IGN;
                if (::sigaction(SIGXFSZ, &ignore, nullptr) != 0 || ::setrlimit(RLIMIT_FSIZE, &size_limit) != 0) {
                    static const char message[] = "cannot set the file-size limit\n";
                    (void)!::write(2, message, sizeof message - 1);
                    ::_exit(126);
                }
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        stderr_ = err[0];
        if (pid_ < 0) {
            start_error_ = "fork failed";
            exited_ = true;
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        close_stdin();
        if (pid_ > 0 && !exited_) {
            (void)::kill(pid_, SIGKILL);
            (void)::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {stdout_, stderr_}) {
            if (fd >= 0) ::close(fd);
        }
    }

    // Empty when the child was started; otherwise what failed.
    const std::string& start_error() const { return start_error_; }

    // False when the line could not be written whole (the child's input is gone).
    bool write_line(const std::string& line) {
        if (stdin_ < 0) return false;
        const std::string text = line + "\n";
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(stdin_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    void close_stdin() {
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
    }
    // False when the signal could not be sent (the child is gone or was never started).
    bool signal(int sig) { return pid_ > 0 && !exited_ && ::kill(pid_, sig) == 0; }

    // Reads standard output until it contains `fragment` or the time is up.
    bool wait_for_text(const std::string& fragment, seconds limit = seconds(30)) {
        const auto deadline = Clock::now() + limit;
        while (output_.find(fragment) == std::string::npos && Clock::now() < deadline) {
            if (!read_some(deadline)) break;
        }
        return output_.find(fragment) != std::string::npos;
    }
    bool wait_for_line(const std::string& line, seconds limit = seconds(30)) {
        return wait_for_text("\n" + line + "\n", limit) || has_line(line);
    }
    // Reads whatever output is waiting, without blocking.
    void read_available() {
        while (read_some(Clock::now())) {
        }
    }
    // Waits for the end of the process: its exit code (128 + the signal when a signal ended it),
    // or nothing when it outlived the limit.
    std::optional<int> wait_exit(seconds limit = seconds(60)) {
        if (pid_ <= 0) return std::nullopt;
        const auto deadline = Clock::now() + limit;
        while (!exited_ && Clock::now() < deadline) {
            int status = 0;
            const pid_t got = ::waitpid(pid_, &status, WNOHANG);
            if (got == pid_) {
                exited_ = true;
                exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            read_some(Clock::now() + std::chrono::milliseconds(50));
        }
        if (!exited_) return std::nullopt;
        // The pipes end when the child and anything it started have closed them.
        const auto drained = Clock::now() + std::chrono::milliseconds(500);
        while ((stdout_ >= 0 || stderr_ >= 0) && Clock::now() < drained) read_some(drained);
        return exit_code_;
    }
    const std::string& output() const { return output_; }
    const std::string& errors() const { return errors_; }
    // Whether a whole line of the output read so far is `text`.
    bool has_line(const std::string& text) const {
        return ("\n" + output_).find("\n" + text + "\n") != std::string::npos;
    }

private:
    // Reads what arrived on standard output and error (error too, so that a child writing much
    // there never blocks on a full pipe). False when nothing arrived before the deadline or both
    // have ended.
    bool read_some(Clock::time_point deadline) {
        if (stdout_ < 0 && stderr_ < 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p[2] = {{stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}};
        if (::poll(p, 2, static_cast<int>(std::max<long long>(0, left))) <= 0) return false;
        bool got_any = false;
        for (int i = 0; i < 2; ++i) {
            if (p[i].fd < 0 || (p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(p[i].fd, buffer, sizeof buffer);
            int& fd = i == 0 ? stdout_ : stderr_;
            if (got <= 0) {
                if (got == 0 || errno != EINTR) {
                    ::close(fd);
                    fd = -1;
                }
                continue;
            }
            (i == 0 ? output_ : errors_).append(buffer, static_cast<std::size_t>(got));
            got_any = true;
        }
        return got_any || stdout_ >= 0 || stderr_ >= 0;
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    bool exited_ = false;
    int exit_code_ = -1;
    std::string start_error_;
    std::string output_;
    std::string errors_;
};

}  // namespace tamrel::test
