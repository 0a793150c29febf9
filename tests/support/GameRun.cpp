/*
 * Starts the game as a child process, waits for it to end and hands back its exit status with all
 * it wrote to standard error. Output goes through files, so the parent has no pipe to drain while
 * it waits.
 */
#include "GameRun.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testing_support {

std::filesystem::path gameProgram() { return TOLVANE_GAME_PROGRAM; }

Exit runGame(std::vector<std::string> args, const std::filesystem::path& errFile, long fileSizeLimit,
             const std::vector<EnvVar>& env, std::vector<std::string> wrapper) {
    args.insert(args.begin(), gameProgram().string());
    // Goes in front of the program inserted just before, giving wrapper, game, then arguments.
    args.insert(args.begin(), wrapper.begin(), wrapper.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not change from here on.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The game's other output stays in the test's folder too, apart from its errors.
    const std::filesystem::path outFile = std::filesystem::path(errFile).replace_extension(".out");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::umask(022);
        ::alarm(30);
        for (const EnvVar& v : env) v.value ? ::setenv(v.name, v.value, 1) : ::unsetenv(v.name);
        if (fileSizeLimit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::dup2(::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(errFile);
    // A status of 127 can also mean that the program could not be started; the 30 s alarm ends it
    // by signal and so gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, {std::istreambuf_iterator<char>(in), {}}};
}

}  // namespace testing_support
