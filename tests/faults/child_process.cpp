/*
 * Runs a program to its end or to a time limit and reports how it ended with what it printed. The
 * environment and the argument list are built first, then the child is spawned with both output
 * streams on one temporary file and polled until it ends or is killed; only then is the file read.
 * When the child cannot be started, `exited` stays false.
 */
#include "faults/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace utaba::faults {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ChildResult RunChild(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& env, double seconds) {
    ChildResult result;
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string var = *e;
        const std::string name = var.substr(0, var.find('='));
        // Inherited variables that `env` also sets are dropped, so that no older entry competes
        // with the new value.
        if (!env.count(name))
            vars.push_back(var);
    }
    for (const auto& [name, value] : env)
        vars.push_back(name + "=" + value);
    // These point into `vars` and `argCopy`, which must not grow or go away before the spawn.
    std::vector<char*> envp, args;
    for (auto& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy)
        args.push_back(a.data());
    args.push_back(nullptr);

    // The output goes to an unnamed temporary file, read back once the child has ended.
    char outName[] = "/tmp/utaba-child-XXXXXX";
    const int out = ::mkstemp(outName);
    if (out < 0)
        return result;
    ::unlink(outName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams share one file offset, so standard output and error follow each other in the
    // file instead of overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ::close(out);
        result.output = "cannot start " + argv[0];
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        // The blocking wait after the kill reaps the child, and its status is then evaluated below
        // like any other.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (WIFEXITED(status)) {
        result.exited = true;
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    ::lseek(out, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out, buf, sizeof buf)) > 0)
        result.output.append(buf, static_cast<size_t>(n));
    ::close(out);
    return result;
}

}  // namespace utaba::faults
