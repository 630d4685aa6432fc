/*
 * Starts a program in a child process with chosen input, environment, folder and limits, then
 * collects how it ended and what it printed. Both ways of running go through spawn and then
 * waitFor: runHost feeds input from a regular file, while RunningHost keeps a pipe and fills it
 * between looks at the child. The child's output goes to files in a temporary folder, so it cannot
 * block on a full output pipe, and these are read only after the child is reaped. Setup that fails
 * in the parent throws; setup that fails in the child shows as exit status 126 or 127.
 */
#include "host_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace hosttest {

namespace {

// Serves as both the user id and the group id in spawn.
constexpr uid_t kNobody = 65534;

// Inherited variables come first, without those the call sets. The comparison includes the '=', so
// "TMPDIR=/x" replaces "TMPDIR=/tmp" but leaves "TMPDIR2=/y" alone. Each entry of call.env must
// contain an '='.
std::vector<std::string> environmentFor(const HostCall& call)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& set : call.env)
            if (std::strncmp(*e, set.c_str(), set.find('=') + 1) == 0)
                replaced = true;
        if (!replaced)
            env.push_back(*e);
    }
    env.insert(env.end(), call.env.begin(), call.env.end());
    return env;
}

// The pointers lead into the strings' own buffers, so texts must outlive the result and stay
// unchanged. The closing null is how execve finds the end of the array.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> p;
    for (std::string& t : texts)
        p.push_back(&t[0]);
    p.push_back(nullptr);
    return p;
}

// Forks the host with its standard streams on the given descriptors.
pid_t spawn(const HostCall& call, int in, int out, int err)
{
    // All strings and arrays are built before the fork: another thread may hold the allocator's
    // lock at that moment, and the child's copy of it would never be released.
    const std::string program = call.program.empty() ? QF_HOST_PATH : call.program;
    std::vector<std::string> argText{program};
    argText.insert(argText.end(), call.args.begin(), call.args.end());
    std::vector<std::string> envText = environmentFor(call);
    std::vector<char*> argv = pointers(argText), envp = pointers(envText);
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The child: only calls that are safe after fork, then exec.
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(126);
    // The folder is entered before the rights are dropped, so a folder private to the test's user
    // still works.
    if (!call.cwd.empty() && chdir(call.cwd.c_str()) != 0)
        _exit(126);
    // The order matters: once setuid has given up root, the groups can no longer be changed.
    if (call.asNobody &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
        _exit(126);
    if (call.fileSizeCap > 0) {
        const struct rlimit cap = {call.fileSizeCap, call.fileSizeCap};
        if (setrlimit(RLIMIT_FSIZE, &cap) != 0)
            _exit(126);
        signal(SIGXFSZ, SIG_DFL);
    }
    // An ignored signal stays ignored across exec, and RunningHost ignores SIGPIPE in the test
    // process, so the default is restored here.
    signal(SIGPIPE, SIG_DFL);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
}

using Clock = std::chrono::steady_clock;

// Waits for the host until the deadline, kills it there. step runs between
// two looks at the host (the piped input is written there); it answers
// whether it has more to do, so that the wait does not sleep meanwhile.
template <class Step>
HostRun waitFor(pid_t pid, Clock::time_point deadline, int deadlineSeconds, bool deadlineFails,
                const std::string& outPath, const std::string& errPath, Step&& step)
{
    int status = 0;
    HostRun r;
    for (;;) {
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid)
            break;
        if (got < 0 && errno != EINTR)
            throw std::runtime_error("waitpid failed");
        // Checked only while the child still runs, so one that has already ended is never reported
        // as timed out, however late it is seen. The step must not block, or this check is not
        // reached.
        if (got == 0 && Clock::now() > deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            r.timedOut = true;
            if (deadlineFails)
                ADD_FAILURE() << "the host ran longer than " << deadlineSeconds
                              << " s and was killed";
            break;
        }
        if (!step())
            usleep(2000);
    }
    if (WIFEXITED(status))
        r.exit = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    return r;
}

// Close-on-exec keeps these descriptors out of the host; the copies dup2 makes on 0, 1 and 2 lack
// the flag and survive.
int openOrThrow(const std::string& path, int flags)
{
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path);
    return fd;
}

} // namespace

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/qfhost-test-XXXXXX";
    if (!mkdtemp(&templ[0]))
        throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
}

TempDir::~TempDir()
{
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    std::string p = file(name);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + p);
    return p;
}

std::vector<std::string> TempDir::names() const
{
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
}

void TempDir::openToAll() const
{
    // mkdtemp creates the folder with access for its owner alone.
    chmod(dir_.c_str(), 0777);
}

// A missing file and an empty one both give an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

HostRun runHost(const HostCall& call)
{
    if (call.pipeInput) {
        RunningHost running(call);
        return running.finish();
    }
    TempDir io;
    io.openToAll();
    const std::string inPath = io.write("stdin", call.input);
    const std::string outPath = io.file("stdout"), errPath = io.file("stderr");
    int in = openOrThrow(inPath, O_RDONLY);
    int out = openOrThrow(outPath, O_WRONLY | O_CREAT | O_TRUNC);
    int err = openOrThrow(errPath, O_WRONLY | O_CREAT | O_TRUNC);
    pid_t pid = spawn(call, in, out, err);
    close(in);
    close(out);
    close(err);
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // The input file is complete before the start, so the step has nothing to do and each round
    // sleeps.
    return waitFor(pid, Clock::now() + std::chrono::seconds(call.deadlineSeconds),
                   call.deadlineSeconds, call.deadlineFails, outPath, errPath,
                   [] { return false; });
}

RunningHost::RunningHost(const HostCall& call)
    : deadlineSeconds_(call.deadlineSeconds), deadlineFails_(call.deadlineFails),
      started_(Clock::now()), holdInput_(call.holdInput)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    int out = openOrThrow(io_.file("stdout"), O_WRONLY | O_CREAT | O_TRUNC);
    int err = openOrThrow(io_.file("stderr"), O_WRONLY | O_CREAT | O_TRUNC);
    pid_ = spawn(call, fds[0], out, err);
    // With the parent's copy of the reading end closed, a write fails once the host has closed its
    // own, instead of filling a pipe nobody reads.
    close(fds[0]);
    close(out);
    close(err);
    inputPipe_ = fds[1];
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (call.pipeInput) {
        // A host that stops reading fails the write instead of ending the
        // test process; the pipe holds less than a document, so the rest
        // goes in while the host reads (writeSome, under the deadline).
        signal(SIGPIPE, SIG_IGN);
        // Only the writing end becomes non-blocking; the host's reads still wait for data as
        // usual.
        fcntl(inputPipe_, F_SETFL, fcntl(inputPipe_, F_GETFL) | O_NONBLOCK);
        input_ = call.input;
    }
    writeSome();
}

// Given a megabyte and a pipe that holds 65,536 bytes, with nothing read yet, the first call
// writes 65,536 and answers true. The next finds the pipe full and answers false, which lets
// waitFor sleep.
bool RunningHost::writeSome()
{
    if (inputPipe_ < 0)
        return false;
    bool wrote = false;
    while (written_ < input_.size()) {
        const ssize_t n = write(inputPipe_, input_.data() + written_, input_.size() - written_);
        if (n > 0) {
            written_ += static_cast<size_t>(n);
            wrote = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return wrote; // the pipe is full: the next look at the host goes on
        } else {
            written_ = input_.size(); // the host closed its end: nothing more goes in
        }
    }
    // Closing the pipe is what gives the host its end of input. A held pipe stays open until the
    // destructor, so such a host must end by itself, by a signal or at the deadline.
    if (!holdInput_) {
        close(inputPipe_);
        inputPipe_ = -1;
    }
    return wrote;
}

RunningHost::~RunningHost()
{
    if (inputPipe_ >= 0)
        close(inputPipe_);
    // The guard matters after finish has set the id to -1, since kill with -1 signals every
    // process the caller may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

HostRun RunningHost::finish()
{
    HostRun r = waitFor(pid_, started_ + std::chrono::seconds(deadlineSeconds_), deadlineSeconds_,
                        deadlineFails_, io_.file("stdout"), io_.file("stderr"),
                        [this] { return writeSome(); });
    // The child is reaped and its id may be reused, so the destructor must not touch it. Call
    // finish only once: waitpid on -1 would wait for any child.
    pid_ = -1;
    return r;
}

bool runsAsRoot()
{
    return geteuid() == 0;
}

} // namespace hosttest
