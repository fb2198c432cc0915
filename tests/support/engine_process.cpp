/*
 * Starts an engine as a child process and talks to it over two pipes: the constructor forks, wires
 * the pipes to the child's standard input and output and execs the program, while the parent keeps
 * only the write end of one and the read end of the other. Reads go through pending_, which holds
 * bytes received but not yet returned as whole lines, so read_line, read_until, read_until_prefix
 * and stays_silent share one stream. wait_exit reaps the child once and caches its code, after
 * which send_signal does nothing.
 */
#include "engine_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at zero because poll with a negative timeout would wait forever, so a passed
    // deadline means only a check.
    return left > 0 ? int(left) : 0;
}

}  // namespace

EngineProcess::EngineProcess(const std::string& program_name, const EngineEnvironment& environment) {
    if (environment.prepare) environment.prepare(folder_.path());
    auto in_folder = [&](const std::string& relative) {
        if (!relative.empty() && relative[0] == '/') return relative;
        return relative.empty() ? folder_.path() : folder_.path() + "/" + relative;
    };
    if (environment.user && chown(folder_.path().c_str(), *environment.user, *environment.user) != 0)
        throw std::runtime_error("chown failed");
    const std::string working_directory = in_folder(environment.working_directory);
    const std::string error_file = environment.error_file.empty() ? "" : in_folder(environment.error_file);
    // The child starts in its own folder: a relative program path must not depend on it.
    char resolved[PATH_MAX];
    std::string program = realpath(program_name.c_str(), resolved) ? std::string(resolved) : program_name;
    // Built before the fork: the child only calls what is safe after it.
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> argument_copies = environment.arguments;
    for (std::string& argument : argument_copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int input_pipe[2];
    int output_pipe[2];
    if (pipe(input_pipe) != 0 || pipe(output_pipe) != 0) throw std::runtime_error("pipe failed");
    // Ignored so that a write to a child that has exited fails inside send_raw instead of ending
    // the test process.
    signal(SIGPIPE, SIG_IGN);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(input_pipe[0], STDIN_FILENO);
        dup2(output_pipe[1], STDOUT_FILENO);
        // All four originals are closed, because a write end left open in the child would keep its
        // own input from ever reaching end of file.
        close(input_pipe[0]);
        close(input_pipe[1]);
        close(output_pipe[0]);
        close(output_pipe[1]);
        if (!error_file.empty()) {
            // The copy made by dup2 has no close-on-exec flag, so standard error survives execv
            // while the original descriptor closes.
            const int error_fd = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            // Each failed step in the child exits with its own code from 120 to 123, which
            // wait_exit reports, since nothing can be thrown back across the fork.
            if (error_fd < 0 || dup2(error_fd, STDERR_FILENO) < 0) _exit(123);
        }
        if (environment.user) {
            const unsigned id = *environment.user;
            // Groups and group id are set first because after setuid drops root the process could
            // no longer change them.
            if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(122);
        }
        if (chdir(working_directory.c_str()) != 0) _exit(120);
        if (environment.home)
            setenv("HOME", in_folder(*environment.home).c_str(), 1);
        else
            unsetenv("HOME");
        if (environment.xdg_data_home)
            setenv("XDG_DATA_HOME", in_folder(*environment.xdg_data_home).c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        for (const auto& [name, value] : environment.variables) setenv(name.c_str(), value.c_str(), 1);
        execv(program.c_str(), argv.data());
        _exit(121);
    }
    // The parent closes the child's ends so that it sees end of output once the child exits.
    close(input_pipe[0]);
    close(output_pipe[1]);
    to_child_ = input_pipe[1];
    from_child_ = output_pipe[0];
}

bool can_run_as_other_user() { return geteuid() == 0; }

EngineProcess::~EngineProcess() {
    // Input is closed first so that an engine reading its standard input sees end of file and can
    // quit; one still running after two seconds is killed by wait_exit.
    close_input();
    if (!exit_code_) wait_exit(2000);
    if (from_child_ >= 0) close(from_child_);
}

void EngineProcess::send(const std::string& line) { send_raw(line + "\n"); }

void EngineProcess::send_raw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(to_child_, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            // Other errors, such as a broken pipe once the child is gone, end the write silently
            // with the rest unsent.
            return;
        }
        done += size_t(written);
    }
}

void EngineProcess::close_input() {
    if (to_child_ >= 0) {
        close(to_child_);
        to_child_ = -1;
    }
}

void EngineProcess::send_signal(int signal) {
    // Only while the child is not waited for: its id can't have gone to
    // another process before that.
    if (pid_ > 0 && !exit_code_) kill(pid_, signal);
}

std::optional<std::string> EngineProcess::read_line(int timeout_ms) {
    // One deadline covers the whole call, so retries after EINTR or partial reads do not extend
    // the wait.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        // Text after the last newline is never returned once output has ended.
        if (output_closed_) return std::nullopt;
        pollfd request{from_child_, POLLIN, 0};
        int ready = poll(&request, 1, remaining_ms(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char buffer[65536];
        ssize_t got = read(from_child_, buffer, sizeof(buffer));
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            output_closed_ = true;
            continue;
        }
        pending_.append(buffer, size_t(got));
    }
}

std::vector<std::string> EngineProcess::read_until(const std::string& line, int timeout_ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<std::string> lines;
    while (auto next = read_line(remaining_ms(deadline))) {
        lines.push_back(*next);
        if (*next == line) return lines;
    }
    // Lines read before the timeout are dropped along with the empty result.
    return {};
}

std::optional<std::string> EngineProcess::read_until_prefix(const std::string& prefix, int timeout_ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (auto next = read_line(remaining_ms(deadline))) {
        if (next->rfind(prefix, 0) == 0) return next;
    }
    return std::nullopt;
}

bool EngineProcess::stays_silent(int ms) {
    if (!pending_.empty()) return false;
    auto line = read_line(ms);
    if (line) {
        // The line goes back in front of pending_ so that the next read returns it.
        pending_.insert(0, *line + "\n");
        return false;
    }
    // A partial line that came in during the wait also counts as output.
    return pending_.empty();
}

int EngineProcess::wait_exit(int timeout_ms) {
    if (exit_code_) return *exit_code_;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (remaining_ms(deadline) == 0) {
            kill(pid_, SIGKILL);
            // The blocking wait reaps the killed child, and exit_signal_ stays 0 in this case.
            waitpid(pid_, &status, 0);
            exit_code_ = -1;
            return -1;
        }
        usleep(5000);
    }
    // A child ended by SIGTERM (15), for example, gives 128 + 15 = 143.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    exit_signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return *exit_code_;
}
