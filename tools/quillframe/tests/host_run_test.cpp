// The harness that runs the host for the host's tests (host_run.cpp), on
// stand-in programs whose behaviour is known: what the host's tests rely
// on it for, checked apart from the host.
#include "host_run.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <future>
#include <string>

using namespace hosttest;

namespace {

// The deadline of a run covers the writing of its piped input: a program
// that takes none of it (sleep, given a megabyte, far more than a pipe
// holds) is killed at the deadline instead of holding the test in a write.
// Should the run not come back in time the test fails instead of hanging:
// the stand-in ends by itself well after the wait.
TEST(HostRunHarness, PipedInputIsWrittenUnderTheDeadline)
{
    HostCall call;
    call.program = "/bin/sleep";
    call.args = {"120"};
    call.input = std::string(1 << 20, 'x');
    call.pipeInput = true;
    call.deadlineSeconds = 2;
    call.deadlineFails = false;
    std::future<HostRun> run = std::async(std::launch::async, [&] { return runHost(call); });
    const bool inTime = run.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(inTime) << "the run waited in a write to a program that took no input";
    HostRun r = run.get();
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(SIGKILL, r.signal);
}

// A run that ends by itself within the deadline keeps its exit status and
// its output; piped input reaches the program whole.
TEST(HostRunHarness, PipedInputReachesTheProgramWhole)
{
    HostCall call;
    call.program = "/bin/cat";
    call.input = std::string(1 << 20, 'y');
    call.pipeInput = true;
    HostRun r = runHost(call);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(0, r.exit);
    EXPECT_EQ(call.input, r.out);
}

} // namespace
