/*
 * Spawns programs with their three standard streams tied to files in a temporary folder, so output
 * of any size can be read at any time without a pipe filling up. Each program leads its own
 * process group, which is how kill() reaches its children. The exit status is collected once by
 * reap() and kept for is_running() and wait().
 */
#include "support/process.h"

#include "base/text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvelin::test {

Process::Process(const std::vector<std::string>& command, const ProcessOptions& options) {
    // Running through env adds the variables to the inherited environment. A program that does not
    // exist therefore shows as env's exit status 127, not as the exception below.
    std::vector<std::string> words = {"env"};
    words.insert(words.end(), options.environment.begin(), options.environment.end());
    words.insert(words.end(), command.begin(), command.end());
    // These pointers lead into words, which must not change from here until the spawn.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, streams_.write("in", options.input).c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, streams_.write("out", "").c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, streams_.write("err", "").c_str(), O_WRONLY, 0);
    // File actions run in the order they were added, so the streams are opened before the folder
    // changes.
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // With the group left at its default of 0, the child starts a new group numbered by its own
    // pid, which kill() relies on.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);

    const int error = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), join(command, " "));
}

// The kill comes first, as the blocking reap would otherwise wait for the program to end by
// itself.
Process::~Process() {
    kill();
    reap(0);
}

bool Process::is_running() {
    reap(WNOHANG);
    return !status_;
}

void Process::kill(int signal) const {
    ::kill(-pid_, signal);
}

ProcessResult Process::wait() {
    reap(0);
    return {status_.value_or(-1), out(), err()};
}

// Waits at most once successfully, since a reaped pid may be given to another process. With
// WNOHANG a running program yields 0, not its pid, and status_ stays empty. An exit with 3 is kept
// as 3, an end by SIGKILL (9) as 137.
void Process::reap(int flags) {
    int status = 0;
    if (!status_ && TEMP_FAILURE_RETRY(::waitpid(pid_, &status, flags)) == pid_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProcessResult run(const std::vector<std::string>& command, const ProcessOptions& options) {
    return Process(command, options).wait();
}

// A non-zero status marks the test as failed but does not stop it, so the caller still gets the
// output.
std::string output_of(const std::vector<std::string>& command, const ProcessOptions& options) {
    const ProcessResult result = run(command, options);
    EXPECT_EQ(result.status, 0) << join(command, " ") << "\n" << result.out << result.err;
    return result.out;
}

} // namespace tarvelin::test
