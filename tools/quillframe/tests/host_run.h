// Runs the built host as a user runs it: its own arguments, standard input,
// current folder, environment and, when asked, without root's rights.
#ifndef QUILLFRAME_HOST_RUN_H
#define QUILLFRAME_HOST_RUN_H

#include <sys/types.h>

#include <chrono>

#include <string>
#include <vector>

namespace hosttest {

// A fresh folder, removed with everything in it when the test ends.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return dir_; }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const;
    // The names in the folder, sorted.
    std::vector<std::string> names() const;
    // Lets every user in, for runs without root's rights.
    void openToAll() const;

private:
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string dir_;
};

std::string readFile(const std::string& path);
bool exists(const std::string& path);

struct HostCall {
    // The program run: empty for the host; the harness's own tests give a
    // stand-in whose behaviour they know.
    std::string program;
    std::vector<std::string> args;
    std::string cwd;              // empty: the test's own
    std::string input;            // the bytes on standard input
    bool holdInput = false;       // standard input a pipe that stays open
    bool pipeInput = false;       // standard input a pipe that carries input
    bool asNobody = false;        // run as the unprivileged user
    std::vector<std::string> env; // NAME=VALUE set for the run
    // Past it the run is killed and the test fails: a host that hangs, or
    // reads an endless source without end, must fail the test rather than
    // hold up the suite.
    int deadlineSeconds = 600;
    // Whether a run killed at the deadline fails the test; a test that
    // waits for the kill clears it and reads HostRun::timedOut.
    bool deadlineFails = true;
    // The most bytes a file the run writes may hold, 0 for no cap: past it
    // the host ends with SIGXFSZ, so that one which copies an endless
    // source without its limit fails before it fills the disk.
    unsigned long long fileSizeCap = 0;
};

struct HostRun {
    int exit = -1;         // exit status, -1 when a signal ended the run
    int signal = 0;        // the signal that ended it
    bool timedOut = false; // killed at the deadline
    std::string out, err;
};

HostRun runHost(const HostCall& call);

// A run that the test ends itself: start, then finish after signalling.
class RunningHost
{
public:
    explicit RunningHost(const HostCall& call);
    ~RunningHost();
    pid_t pid() const { return pid_; }
    HostRun finish();

private:
    RunningHost(const RunningHost&) = delete;
    RunningHost& operator=(const RunningHost&) = delete;
    // Writes what the pipe takes now; whether anything went in.
    bool writeSome();
    TempDir io_;
    pid_t pid_ = -1;
    int deadlineSeconds_ = 0;
    bool deadlineFails_ = true;
    // The deadline runs from the start: the piped input is written while
    // the host runs, piece by piece as the pipe takes it, never by a write
    // that could wait for a host that stopped reading.
    std::chrono::steady_clock::time_point started_;
    int inputPipe_ = -1;
    std::string input_;
    size_t written_ = 0;
    bool holdInput_ = false;
};

// Runs as root cannot be refused access, so such tests run the host as the
// unprivileged user; exit 126 or 127 means that user cannot run it here.
bool runsAsRoot();

} // namespace hosttest

#endif
