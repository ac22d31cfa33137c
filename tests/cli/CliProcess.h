#pragma once
// quillow-cli run as a process of its own by the black-box tests (POSIX):
// standard input from /dev/null, its output into files of a scratch folder,
// the root collation order, and what the test asks of the process.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quillow::test {

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CliRun {
    int status = -1;  // the exit status; -1 when ended by a signal
    int signal = 0;   // the signal that ended it
    bool timedOut = false;
    long maxRssKiB = 0;
    std::string out, err;
};

struct CliHow {
    // Run as the user nobody (the test as root): from a copy of the program
    // in the scratch folder (the build folder may be closed to others), with
    // a state folder of its own nobody may write, as a user's is.
    bool asNobody = false;
    std::string stateHome{};        // XDG_STATE_HOME; empty: the test program's own
    std::uint64_t addressSpace = 0;  // a cap on the process's memory; 0: none
    int timeoutSeconds = 0;          // 0: waits as long as it takes
};

// Starts quillow-cli with `args`; its output goes to scratch/stdout and
// scratch/stderr. -1 when it could not be started.
inline pid_t StartCli(const std::string& scratch, const std::vector<std::string>& args,
                      const CliHow& how = {}) {
    std::string program = QUILLOW_CLI;
    std::string state = how.stateHome;
    if (how.asNobody) {
        const std::string copy = scratch + "/quillow-cli";
        std::filesystem::copy_file(program, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(copy, std::filesystem::perms(0755));
        program = copy;
        if (how.stateHome.empty()) {
            state = scratch + "/nobody-state";
            std::filesystem::create_directories(state);
            if (::chown(state.c_str(), 65534, 65534) != 0) return -1;
        }
    }
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open((scratch + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int e = ::open((scratch + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || o < 0 || e < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    // The list order follows the user's collation: the tables assume the
    // root order (Latin before Cyrillic).
    ::setenv("LC_ALL", "C.UTF-8", 1);
    if (!state.empty()) ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    if (how.addressSpace != 0) {
        const rlimit memory{how.addressSpace, how.addressSpace};
        ::setrlimit(RLIMIT_AS, &memory);
    }
    if (how.asNobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        ::_exit(126);
    }
    std::vector<char*> argv{program.data()};
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// Waits for the process `StartCli` started (killing it at the timeout) and
// reads what it wrote; its peak memory from the system's account of it.
inline CliRun WaitCli(const std::string& scratch, pid_t pid, const CliHow& how = {}) {
    CliRun run;
    if (pid < 0) return run;
    int status = 0;
    rusage usage{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(how.timeoutSeconds);
    for (;;) {
        const pid_t done = ::wait4(pid, &status, how.timeoutSeconds > 0 ? WNOHANG : 0, &usage);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) break;
        if (how.timeoutSeconds > 0 && std::chrono::steady_clock::now() > deadline) {
            run.timedOut = true;
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.maxRssKiB = usage.ru_maxrss;
    run.out = ReadAll(scratch + "/stdout");
    run.err = ReadAll(scratch + "/stderr");
    return run;
}

inline CliRun RunCli(const std::string& scratch, const std::vector<std::string>& args,
                     const CliHow& how = {}) {
    return WaitCli(scratch, StartCli(scratch, args, how), how);
}

}  // namespace quillow::test
