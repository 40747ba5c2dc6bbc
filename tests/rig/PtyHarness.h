#pragma once
// A child process on a fresh pseudo-terminal, for tests of the terminal
// console: the test reads what the child sends to the terminal, types keys,
// resizes the terminal and sends signals. Every wait has a deadline.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

namespace morvale::testing {

class PtyChild {
public:
    struct Options {
        int rows = 25, cols = 80;
        const char* term = "xterm-256color";
        const char* locale = "C.UTF-8";
    };
    // Runs `body` in the child; its result is the child's exit status. The
    // body can send lines back to the test with report().
    PtyChild(Options options, std::function<int(PtyChild&)> body) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        winsize size{};
        size.ws_row = static_cast<unsigned short>(options.rows);
        size.ws_col = static_cast<unsigned short>(options.cols);
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            ::close(pipeFds[0]);
            reportFd_ = pipeFds[1];
            rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::setenv("TERM", options.term, 1);
            std::setlocale(LC_ALL, options.locale);
            int status = 99;
            try {
                status = body(*this);
            } catch (...) {
                status = 98;
            }
            ::_exit(status);
        }
        ::close(pipeFds[1]);
        reportRead_ = pipeFds[0];
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        ::fcntl(reportRead_, F_SETFL, ::fcntl(reportRead_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyChild() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            int ignored;
            ::waitpid(pid_, &ignored, 0);
        }
        if (master_ >= 0) ::close(master_);
        if (reportRead_ >= 0) ::close(reportRead_);
    }
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    bool started() const { return pid_ > 0 && master_ >= 0; }
    pid_t pid() const { return pid_; }

    // In the child: one line to the test.
    void report(std::string_view line) {
        std::string text(line);
        text += '\n';
        [[maybe_unused]] ssize_t n = ::write(reportFd_, text.data(), text.size());
    }

    // In the test.
    void send(std::string_view bytes) { [[maybe_unused]] ssize_t n = ::write(master_, bytes.data(), bytes.size()); }
    void resize(int rows, int cols) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(cols);
        ::ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
    }
    void signal(int number) { ::kill(pid_, number); }
    // The terminal's line discipline modes (echo, canonical input, ...).
    bool modes(termios& out) const { return ::tcgetattr(master_, &out) == 0; }

    // Everything the child sent to the terminal so far, and from mark() on.
    const std::string& output() const { return output_; }
    void mark() { mark_ = output_.size(); }
    std::string sinceMark() const { return output_.substr(mark_); }
    const std::string& reports() const { return reports_; }

    // Reads until `needle` is in the terminal output after the mark.
    bool waitForOutput(std::string_view needle, int timeoutMs = 5000) {
        return pumpUntil([&] { return output_.find(needle, mark_) != std::string::npos; }, timeoutMs);
    }
    // Reads until a report line equal to `line` has arrived.
    bool waitForReport(std::string_view line, int timeoutMs = 5000) {
        std::string wanted = std::string(line) + "\n";
        return pumpUntil(
            [&] { return reports_.compare(0, wanted.size(), wanted) == 0 || reports_.find("\n" + wanted) != std::string::npos; },
            timeoutMs);
    }
    // Reads until at least `count` report lines have arrived.
    bool waitForReportCount(size_t count, int timeoutMs = 5000) {
        return pumpUntil([&] { return size_t(std::count(reports_.begin(), reports_.end(), '\n')) >= count; }, timeoutMs);
    }
    // Reads until the terminal has been quiet for `quietMs`.
    void drain(int quietMs = 100) { pumpUntil([] { return false; }, quietMs, true); }
    // The child's wait status once it has ended.
    std::optional<int> waitExit(int timeoutMs = 5000) {
        pumpUntil([&] { return reap(); }, timeoutMs);
        readInto(master_, output_);  // what was still buffered when it ended
        readInto(reportRead_, reports_);
        return status_;
    }

private:
    bool reap() {
        if (status_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_.has_value();
    }
    // Collects output until done() holds or the deadline passes; with
    // untilQuiet the deadline moves on whenever output arrives.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs, bool untilQuiet = false) {
        using Clock = std::chrono::steady_clock;
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            if (done()) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd fds[2] = {{master_, POLLIN, 0}, {reportRead_, POLLIN, 0}};
            int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 20)));
            if (ready <= 0) {
                if (!untilQuiet) reap();  // a child that ended sends nothing more
                continue;
            }
            // Both are read on every wake, whichever of them has bytes.
            const bool fromProgram = readInto(master_, output_);
            const bool fromReports = readInto(reportRead_, reports_);
            if ((fromProgram || fromReports) && untilQuiet) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        }
    }
    static bool readInto(int fd, std::string& into) {
        bool got = false;
        char buffer[4096];
        while (true) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) return got;
            into.append(buffer, static_cast<size_t>(n));
            got = true;
        }
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int reportRead_ = -1;
    int reportFd_ = -1;
    std::optional<int> status_;
    std::string output_, reports_;
    size_t mark_ = 0;
};

// Whether the last cursor visibility the terminal was told is "visible".
inline bool cursorLeftVisible(const std::string& out) {
    size_t shown = out.rfind("\x1b[?25h"), hidden = out.rfind("\x1b[?25l");
    return shown != std::string::npos && (hidden == std::string::npos || shown > hidden);
}

// Whether the cursor style was last set to the terminal's default (the
// user's own, DECSCUSR 0) after the normal cursor came back: xterm's normal
// cursor string stops the blinking, and its "reset" string (2) is one fixed
// style, not the user's.
inline bool cursorStyleGivenBack(const std::string& out) {
    static const std::regex style("\x1b\\[[0-9]+ q");
    size_t last = std::string::npos;
    for (std::sregex_iterator m(out.begin(), out.end(), style), end; m != end; ++m)
        last = static_cast<size_t>(m->position());
    size_t normalCursor = out.rfind("\x1b[?25h");
    return last != std::string::npos && out.compare(last, 5, "\x1b[0 q") == 0 &&
           (normalCursor == std::string::npos || last > normalCursor);
}

}  // namespace morvale::testing
