// selvarn_peak_memory PROGRAM [ARGS...]: runs the program with this process's standard input and
// output, then writes the largest resident size it reached, in KiB, on standard error and exits
// with its status. The kernel counts a new program's peak from the size of the process that
// started it, so the benchmarks start the runner through this small one rather than from their
// own large address space.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: selvarn_peak_memory PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
        std::perror("selvarn_peak_memory");
        return 127;
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("selvarn_peak_memory");
        return 127;
    }
    std::fprintf(stderr, "%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
