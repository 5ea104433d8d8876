// Start-up: from the exec of the game to the greeting painted in its window. The program started
// is selvarn_first_paint, the game's own start (RunGame, as the selvarn executable runs it) with a
// hook that prints the monotonic clock once the greeting's paint is done, then quits; the clock is
// the same for both processes.
//
// Needs a display: run it under Xvfb with QT_QPA_PLATFORM=xcb (bench/run does).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Starts the game, waits for its report and its exit; the seconds from exec to the painted
// greeting, or a negative value when it failed.
double StartOnce() {
    int out[2];
    if (pipe(out) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);

    std::string program = SELVARN_GAME_PATH;
    std::vector<char*> argv = {program.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n = 0; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || text.empty()) {
        return -1;
    }
    const long long painted = std::strtoll(text.c_str(), nullptr, 10);
    const long long began =
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    return static_cast<double>(painted - began) * 1e-9;
}

void BM_StartUp(benchmark::State& state) {
    std::vector<double> seconds;
    for (auto _ : state) {
        const double s = StartOnce();
        if (s < 0) {
            state.SkipWithError("selvarn did not report its first paint");
            break;
        }
        state.SetIterationTime(s);
        seconds.push_back(s);
    }
    if (seconds.empty()) {
        return;
    }
    std::sort(seconds.begin(), seconds.end());
    state.counters["median_ms"] = seconds[seconds.size() / 2] * 1e3;
    state.counters["min_ms"] = seconds.front() * 1e3;
    state.counters["max_ms"] = seconds.back() * 1e3;
}
BENCHMARK(BM_StartUp)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
