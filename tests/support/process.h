#pragma once

#include "base/paths.h"
#include "support/temp_dir.h"

#include <sys/types.h>

#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::test {

struct ProcessOptions {
    /// The working folder; the test's own if empty.
    Path folder;
    /// What the program reads on its standard input.
    std::string input;
    /// Further environment variables, each as "NAME=value".
    std::vector<std::string> environment;
};

struct ProcessResult {
    /// The exit status, or 128 plus the signal that ended the program.
    int status = 0;
    std::string out;
    std::string err;
};

/// A program running beside the test. It is killed, with its children, when this is destroyed.
class Process {
public:
    explicit Process(const std::vector<std::string>& command, const ProcessOptions& options = {});
    Process(const Process&) = delete;
    ~Process();

    pid_t pid() const { return pid_; }
    bool is_running();
    void kill(int signal = SIGKILL) const;
    ProcessResult wait();

    /// What the program has written so far.
    std::string out() const { return streams_.read("out"); }
    std::string err() const { return streams_.read("err"); }

private:
    void reap(int flags);

    TempDir streams_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

ProcessResult run(const std::vector<std::string>& command, const ProcessOptions& options = {});
/// The standard output of a program that must succeed; otherwise the test fails with all it printed.
std::string output_of(const std::vector<std::string>& command, const ProcessOptions& options = {});

} // namespace tarvelin::test
