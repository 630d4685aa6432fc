// The fuzz entries' private folder, as every test run's corpus replays use
// it: below $TMPDIR, and gone with everything in it when the process ends.
#include "fuzz_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(FuzzFolder, LiesBelowTmpdirAndGoesAtExit)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/qf_fuzz_test.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(&base[0]));
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child ends as a replay does, through exit.
        close(fds[0]);
        setenv("TMPDIR", base.c_str(), 1);
        std::string in, out;
        const uint8_t bytes[] = {'t', 'e', 'x', 't'};
        if (!qffuzz::writeInput(bytes, sizeof bytes, ".txt", &in, &out))
            _exit(2);
        FILE* f = std::fopen(out.c_str(), "wb"); // an output the entry left
        if (f)
            std::fclose(f);
        if (write(fds[1], in.data(), in.size()) != static_cast<ssize_t>(in.size()))
            _exit(3);
        close(fds[1]);
        std::exit(0);
    }
    close(fds[1]);
    std::string in;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        in.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(0u, in.find(base + "/vyr_fuzz.")) << in;
    EXPECT_TRUE(std::filesystem::is_empty(base));
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}

} // namespace
