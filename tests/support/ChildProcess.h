#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

// Runs a program with pipes on its standard input, output and error. Closing its input is how the
// simulator is told to end.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv) {
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        close(err[1]);
        inFd = in[1];
        outFd = out[0];
        errFd = err[0];
    }
    ~ChildProcess() {
        CloseInput();
        Wait();
        if (outFd >= 0) close(outFd);
        if (errFd >= 0) close(errFd);
    }

    bool Started() const { return pid > 0; }
    // Writes text to the program's standard input (small texts: a pipe's buffer holds them).
    void WriteInput(const std::string& text) {
        if (inFd >= 0 && !text.empty()) [[maybe_unused]]
            auto n = write(inFd, text.data(), text.size());
    }
    void Signal(int number) {
        if (pid > 0) kill(pid, number);
    }
    void CloseInput() {
        if (inFd >= 0) close(inFd);
        inFd = -1;
    }
    // One line of standard output, waiting at most limitMs.
    std::string ReadLine(int limitMs = 5000) { return ReadLineFrom(outFd, limitMs); }
    // One line of standard error, waiting at most limitMs.
    std::string ReadErrorLine(int limitMs = 5000) { return ReadLineFrom(errFd, limitMs); }
    // Waits for the end; returns the exit code (-1 when killed or not started).
    int Wait() {
        if (pid <= 0) return exitCode;
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitCode;
    }
    std::string RestOfOutput() { return Drain(outFd); }
    std::string Errors() { return Drain(errFd); }

private:
    static std::string ReadLineFrom(int fd, int limitMs) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, 50) <= 0) continue;
            char c;
            if (read(fd, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }
    static std::string Drain(int fd) {
        std::string text;
        char buffer[512];
        for (;;) {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, 100) <= 0) break;
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    pid_t pid = -1;
    int inFd = -1, outFd = -1, errFd = -1;
    int exitCode = -1;
};
