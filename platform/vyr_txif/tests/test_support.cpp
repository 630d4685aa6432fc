/*
 * Supplies scratch files, input bytes and zeroed records to tests, and runs the command-line host
 * as a child process. A static initialiser puts the test double folder into this process's
 * environment, and runCli hands that environment on unless a call names another folder. The
 * child's output passes through two files in the caller's TempDir, which are read back once the
 * child has ended.
 */
#include "test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace txiftest {

namespace {

// Every call of this process loads the test double filters, never the real
// ones beside the library; set before any test can reach the dispatcher.
const bool g_filterDirSet = [] {
    // The last argument makes setenv replace a value inherited from the shell.
    setenv("QUILLFRAME_FILTER_DIR", QF_TEST_FILTER_DIR, 1);
    return true;
}();

} // namespace

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/txif-test-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
    // buffer.
    if (!mkdtemp(&templ[0]))
        throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
}

TempDir::~TempDir()
{
    // The folder has to stay flat: unlink takes files only, and rmdir succeeds only on an empty
    // folder.
    if (DIR* d = opendir(dir_.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlink(file(e->d_name).c_str());
        }
        closedir(d);
    }
    rmdir(dir_.c_str());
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

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string; use fileExists to tell the two apart.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEXTINFO_V5 textInfo(uint32_t option)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "UTF-8");
    ti.Option = option;
    return ti;
}

std::string binaryBytes(size_t n)
{
    std::string s(n, '\0');
    // The fixed seed gives the same bytes on every run, so a failing test can be repeated. n must
    // be at least 2, because two bytes are overwritten below.
    uint32_t x = 0x12345678;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 24);
    }
    s[0] = '\x01'; // no signature starts with a control byte
    s[1] = '\0';
    return s;
}

CliRun runCli(const TempDir& dir, const std::vector<std::string>& args, const char* filterDir,
              const std::string& appendTo)
{
    std::string outPath = dir.file("cli.stdout"), errPath = dir.file("cli.stderr");
    // The earlier content must be on disk before the spawn, which then opens the file with
    // O_APPEND instead of O_TRUNC.
    if (!appendTo.empty())
        dir.write("cli.stdout", appendTo);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                     O_WRONLY | O_CREAT | (appendTo.empty() ? O_TRUNC : O_APPEND),
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> all{QF_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, so all must not change until the spawn is done.
    for (std::string& a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // The child inherits the environment, with the filter folder replaced
    // when asked.
    std::vector<std::string> envText;
    // The old setting is left out so that the child sees just one. The 22 characters compared
    // include the equals sign, so a longer variable name is not dropped by mistake.
    for (char** e = environ; *e; ++e)
        if (!filterDir || std::strncmp(*e, "QUILLFRAME_FILTER_DIR=", 22) != 0)
            envText.push_back(*e);
    if (filterDir)
        envText.push_back(std::string("QUILLFRAME_FILTER_DIR=") + filterDir);
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, QF_CLI_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return {-1, "", "spawn failed"};
    int status = 0;
    // A signal can interrupt waitpid, hence the retry.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // An exit of -1 stands for a child ended by a signal, and also for a failed spawn above.
    CliRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outPath), readFile(errPath)};
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return r;
}

} // namespace txiftest
