// Runs a built engine program as a chess interface does: a child process with
// pipes on its standard input and output, started in a fresh temporary folder
// that is also its HOME. Lines are written one at a time; answers are awaited
// with a timeout.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"

// Where the program starts: folders are relative to its temporary folder,
// unless given whole (from "/": a folder that engines share).
struct EngineEnvironment {
    std::function<void(const std::string& folder)> prepare;  // fills the folder before the start
    std::string working_directory;                           // "" is the folder itself
    std::optional<std::string> home = std::string();         // nullopt: HOME unset
    std::optional<std::string> xdg_data_home;                // nullopt: unset
    std::vector<std::string> arguments;                      // after the program name
    // Set in the program's environment besides HOME and XDG_DATA_HOME.
    std::vector<std::pair<std::string, std::string>> variables;
    // Runs the program as this user (its group the same number, no other
    // groups): a test run as root sees the engine as an ordinary user sees
    // it. The temporary folder is then the user's.
    std::optional<unsigned> user;
    // The program's standard error goes to this file (relative to the
    // folder, or whole from "/"); empty: the test's own.
    std::string error_file;
};

// Whether this process may start programs as another user (it is root).
bool can_run_as_other_user();

class EngineProcess {
public:
    explicit EngineProcess(const std::string& program, const EngineEnvironment& environment = {});
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Writes the text and a newline.
    void send(const std::string& line);
    // Writes bytes exactly as given.
    void send_raw(const std::string& bytes);
    void close_input();
    // Sends the signal to the program; nothing once it has been waited for.
    void send_signal(int signal);

    // The next output line (without its newline), or nothing after the timeout
    // or at the end of output. The default waits out a start-up (its
    // one-second calibration) on a loaded machine.
    std::optional<std::string> read_line(int timeout_ms = 15000);
    // Reads lines until one equals `line`; every line read, `line` last. An
    // empty result when it did not come in time.
    std::vector<std::string> read_until(const std::string& line, int timeout_ms = 15000);
    // Reads lines until one starts with `prefix`; that line, or nothing.
    std::optional<std::string> read_until_prefix(const std::string& prefix, int timeout_ms = 15000);
    // True when nothing is printed for this long.
    bool stays_silent(int ms);

    // The exit code after the process ends (-1 if it did not end in time and
    // was killed; 128 + signal when a signal ended it).
    int wait_exit(int timeout_ms = 15000);
    // After wait_exit: the signal that ended the process, 0 when it exited
    // (or was killed for not ending in time).
    int exit_signal() const { return exit_signal_; }

    const TempDir& folder() const { return folder_; }

private:
    TempDir folder_;
    int pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string pending_;
    bool output_closed_ = false;
    std::optional<int> exit_code_;
    int exit_signal_ = 0;
};
