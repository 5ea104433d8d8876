// The rules without a window: how many entries per second the dispatcher takes in mixed play,
// the same through the replay runner (in process and as the real executable), and whether the
// rules' memory stays put however long a game runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "player.h"
#include "replay.h"
#include "split_mix_random.h"

extern char** environ;

namespace selvarn::bench {
namespace {

constexpr std::uint64_t kSeed = 20260101;
constexpr std::size_t kEntries = 200'000;

const std::vector<std::string>& MixedEntries() {
    static const std::vector<std::string> entries = MakeEntries(kSeed, kEntries, Style::Mixed);
    return entries;
}

// Mixed play through OK, the console discarding everything: one iteration is a whole game of
// kEntries entries, from the greeting on.
void BM_CoreMixedPlay(benchmark::State& state) {
    const std::vector<std::string>& entries = MixedEntries();
    std::size_t written = 0;
    for (auto _ : state) {
        NullConsole console;
        SplitMixRandom random(kSeed, true);
        Game game(console, random);
        game.PauseMs = 0;
        game.Game_Start();
        for (const std::string& entry : entries) {
            game.OK(entry, true);
        }
        written += console.bytes();
        benchmark::DoNotOptimize(game.Phase);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * entries.size()));
    state.counters["log_bytes_per_entry"] = benchmark::Counter(
        static_cast<double>(written) / static_cast<double>(state.iterations() * entries.size()));
}
BENCHMARK(BM_CoreMixedPlay)->Unit(benchmark::kMillisecond)->UseRealTime();

// A stream that takes every byte and keeps none.
class NullBuffer final : public std::streambuf {
  public:
    NullBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }

  protected:
    int overflow(int c) override {
        setp(buffer_, buffer_ + sizeof buffer_);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }

  private:
    char buffer_[4096];
};

// The replay runner's --trace output in process, into a stream that discards it.
void BM_ReplayTraceInProcess(benchmark::State& state) {
    const std::string input = JoinEntries(MixedEntries());
    replay::Options options;
    options.trace = true;
    options.seed = kSeed;
    for (auto _ : state) {
        NullBuffer buffer;
        std::ostream out(&buffer);
        benchmark::DoNotOptimize(replay::Run(options, std::nullopt, input, out));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntries));
}
BENCHMARK(BM_ReplayTraceInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The real selvarn-replay: `selvarn-replay --trace --seed N < entries > /dev/null`, from the
// start of the process to its exit.
void BM_ReplayExecutable(benchmark::State& state) {
    std::string path =
        (std::filesystem::temp_directory_path() / "selvarn-bench-entries-XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        state.SkipWithError("cannot create the entries file");
        return;
    }
    close(fd);
    {
        std::ofstream file(path, std::ios::binary);
        file << JoinEntries(MixedEntries());
    }
    const std::string seed = std::to_string(kSeed);
    std::string program = SELVARN_REPLAY_PATH;
    std::vector<char*> argv = {program.data(), const_cast<char*>("--trace"),
                               const_cast<char*>("--seed"), const_cast<char*>(seed.c_str()),
                               nullptr};
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, path.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        int status = 0;
        if (spawned == 0) {
            waitpid(pid, &status, 0);
        }
        const auto end = std::chrono::steady_clock::now();
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("selvarn-replay did not run to a clean exit");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntries));
}
BENCHMARK(BM_ReplayExecutable)->Unit(benchmark::kMillisecond)->UseManualTime();

// The rules' memory: resident size and heap in use after 1 000 entries and after 100 000 of the
// same game. Run it in a process of its own for a clean resident figure.
void BM_CoreMemory(benchmark::State& state) {
    constexpr std::size_t kEarly = 1'000;
    constexpr std::size_t kLate = 100'000;
    const std::vector<std::string>& entries = MixedEntries();
    for (auto _ : state) {
        NullConsole console;
        SplitMixRandom random(kSeed, true);
        Game game(console, random);
        game.PauseMs = 0;
        game.Game_Start();
        for (std::size_t i = 0; i < kEarly; ++i) {
            game.OK(entries[i], true);
        }
        const std::int64_t rssEarly = ResidentKiB();
        const std::int64_t heapEarly = HeapInUseKiB();
        for (std::size_t i = kEarly; i < kLate; ++i) {
            game.OK(entries[i], true);
        }
        const std::int64_t rssLate = ResidentKiB();
        const std::int64_t heapLate = HeapInUseKiB();
        state.counters["rss_1k_kib"] = static_cast<double>(rssEarly);
        state.counters["rss_100k_kib"] = static_cast<double>(rssLate);
        state.counters["rss_growth_kib"] = static_cast<double>(rssLate - rssEarly);
        state.counters["heap_growth_kib"] = static_cast<double>(heapLate - heapEarly);
    }
}
BENCHMARK(BM_CoreMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace selvarn::bench

BENCHMARK_MAIN();
