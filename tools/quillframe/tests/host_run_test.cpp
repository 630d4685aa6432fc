// The harness that runs the host for the host's tests (host_run.cpp), on
// stand-in programs whose behaviour is known: what the host's tests rely
// on it for, checked apart from the host.
#include "host_run.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

using namespace hosttest;

namespace {

// The deadline of a run covers the writing of its piped input: a program
// that takes none of it (sleep, given a megabyte, far more than a pipe
// holds) is killed at the deadline instead of holding the test in a write.
// Should the run not come back in time the test fails at once instead of
// waiting for the stand-in: it kills the stand-in itself (by the process id
// the stand-in left), which ends any write or wait the run is held in, and
// a run that hangs even then is left behind on its own thread.
TEST(HostRunHarness, PipedInputIsWrittenUnderTheDeadline)
{
    TempDir dir;
    const std::string pidFile = dir.file("pid");
    auto call = std::make_shared<HostCall>();
    call->program = "/bin/sh";
    // The shell leaves its id and becomes the sleep: the id is the stand-in's.
    call->args = {"-c", "echo $$ > \"$0\" && exec sleep 120", pidFile};
    call->input = std::string(1 << 20, 'x');
    call->pipeInput = true;
    call->deadlineSeconds = 2;
    call->deadlineFails = false;
    auto task = std::make_shared<std::packaged_task<HostRun()>>([call] { return runHost(*call); });
    std::future<HostRun> run = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the run waited in a write to a program that took no input";
        // The stand-in is the run's child, not reaped while the run hangs,
        // so its id is still its own.
        const pid_t standIn = static_cast<pid_t>(std::atol(readFile(pidFile).c_str()));
        ASSERT_GT(standIn, 0) << "the stand-in left no process id";
        kill(standIn, SIGKILL);
        ASSERT_EQ(std::future_status::ready, run.wait_for(std::chrono::seconds(20)))
            << "the run still hangs after its program ended";
        run.get();
        return;
    }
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
