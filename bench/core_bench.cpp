// The rules without a window: how many entries per second the dispatcher takes in mixed play,
// the same through the replay runner (in process and as the real executable), and whether the
// rules' memory and the runner's stay put however long a game runs.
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
#include "session.h"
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

// Mixed play through the session every front end runs, with the pauses switched off: the rules,
// the recorded calls and the log's edits. One iteration is a whole game of kEntries entries, from
// the greeting on.
void BM_CoreMixedPlay(benchmark::State& state) {
    const std::vector<std::string>& entries = MixedEntries();
    std::size_t written = 0;
    for (auto _ : state) {
        Session session(Session::SeededRandom(kSeed));
        session.start();
        session.setPauses(false);
        for (const std::string& entry : entries) {
            // The fixed pauses (an attack, a debt relief) end at once: the timeline's ticks.
            for (Steps steps = session.enter(entry);; steps = session.tick()) {
                for (const Step& step : steps) {
                    written += step.edit.append.size();
                }
                if (!session.waiting()) {
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(session.game().Phase);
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

// The first `count` entries in a file of their own, for the real selvarn-replay; removed with the
// object.
class EntriesFile {
  public:
    EntriesFile(const std::vector<std::string>& entries, std::size_t count)
        : path_(
              (std::filesystem::temp_directory_path() / "selvarn-bench-entries-XXXXXX").string()) {
        const int fd = mkstemp(path_.data());
        if (fd < 0) {
            path_.clear();
            return;
        }
        close(fd);
        std::ofstream file(path_, std::ios::binary);
        const std::vector<std::string> first(entries.begin(),
                                             entries.begin() + static_cast<std::ptrdiff_t>(count));
        file << JoinEntries(first);
    }
    ~EntriesFile() {
        if (!path_.empty()) {
            std::remove(path_.c_str());
        }
    }
    EntriesFile(const EntriesFile&) = delete;
    EntriesFile& operator=(const EntriesFile&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

struct ReplayRun {
    bool clean = false;        // ran to exit status 0
    double seconds = 0;        // from the start of the process to its exit
    std::int64_t peakKiB = 0;  // the largest resident size it reached, when asked for
};

// `selvarn-replay --trace --seed N < entries > /dev/null`; with peakMemory, started through
// selvarn_peak_memory, which reports the runner's peak resident size on a pipe.
ReplayRun RunReplay(const std::string& entriesPath, bool peakMemory = false) {
    const std::string seed = std::to_string(kSeed);
    std::string replay = SELVARN_REPLAY_PATH;
    std::string meter = SELVARN_PEAK_MEMORY_PATH;
    std::vector<char*> argv = {replay.data(), const_cast<char*>("--trace"),
                               const_cast<char*>("--seed"), const_cast<char*>(seed.c_str()),
                               nullptr};
    if (peakMemory) {
        argv.insert(argv.begin(), meter.data());
    }
    int report[2] = {-1, -1};
    if (peakMemory && pipe(report) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, entriesPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (peakMemory) {
        posix_spawn_file_actions_adddup2(&actions, report[1], 2);
        posix_spawn_file_actions_addclose(&actions, report[0]);
    }
    ReplayRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    std::string reported;
    if (peakMemory) {
        close(report[1]);
        char buffer[64];
        for (ssize_t n = 0; (n = read(report[0], buffer, sizeof buffer)) > 0;) {
            reported.append(buffer, static_cast<std::size_t>(n));
        }
        close(report[0]);
    }
    int status = 0;
    if (spawned == 0) {
        waitpid(pid, &status, 0);
    }
    const auto end = std::chrono::steady_clock::now();
    run.clean = spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.seconds = std::chrono::duration<double>(end - start).count();
    if (peakMemory) {
        run.peakKiB = std::strtoll(reported.c_str(), nullptr, 10);
        run.clean = run.clean && run.peakKiB > 0;
    }
    return run;
}

// The real selvarn-replay, from the start of the process to its exit.
void BM_ReplayExecutable(benchmark::State& state) {
    const EntriesFile file(MixedEntries(), kEntries);
    if (file.path().empty()) {
        state.SkipWithError("cannot create the entries file");
        return;
    }
    for (auto _ : state) {
        const ReplayRun run = RunReplay(file.path());
        if (!run.clean) {
            state.SkipWithError("selvarn-replay did not run to a clean exit");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntries));
}
BENCHMARK(BM_ReplayExecutable)->Unit(benchmark::kMillisecond)->UseManualTime();

// The real selvarn-replay's peak resident size for 20 000 and for 400 000 entries of the same
// game: it reads and plays one entry at a time, so the longer input should cost no memory.
void BM_ReplayPeakMemory(benchmark::State& state) {
    constexpr std::size_t kShort = 20'000;
    constexpr std::size_t kLong = 400'000;
    const std::vector<std::string> entries = MakeEntries(kSeed, kLong, Style::Mixed);
    const EntriesFile shortFile(entries, kShort);
    const EntriesFile longFile(entries, kLong);
    if (shortFile.path().empty() || longFile.path().empty()) {
        state.SkipWithError("cannot create the entries files");
        return;
    }
    for (auto _ : state) {
        const ReplayRun shortRun = RunReplay(shortFile.path(), true);
        const ReplayRun longRun = RunReplay(longFile.path(), true);
        if (!shortRun.clean || !longRun.clean) {
            state.SkipWithError("selvarn-replay did not run to a clean exit");
            break;
        }
        state.counters["rss_20k_kib"] = static_cast<double>(shortRun.peakKiB);
        state.counters["rss_400k_kib"] = static_cast<double>(longRun.peakKiB);
        state.counters["rss_growth_kib"] = static_cast<double>(longRun.peakKiB - shortRun.peakKiB);
    }
}
BENCHMARK(BM_ReplayPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The rules' memory: resident size and heap in use after 1 000 entries and after 100 000 of the
// same game. Run it in a process of its own for a clean resident figure.
void BM_CoreMemory(benchmark::State& state) {
    constexpr std::size_t kEarly = 1'000;
    constexpr std::size_t kLate = 100'000;
    const std::vector<std::string>& entries = MixedEntries();
    for (auto _ : state) {
        Session session(Session::SeededRandom(kSeed));
        session.start();
        session.setPauses(false);
        const auto enter = [&session](const std::string& entry) {
            session.enter(entry);
            while (session.waiting()) {
                session.tick();
            }
        };
        for (std::size_t i = 0; i < kEarly; ++i) {
            enter(entries[i]);
        }
        const std::int64_t rssEarly = ResidentKiB();
        const std::int64_t heapEarly = HeapInUseKiB();
        for (std::size_t i = kEarly; i < kLate; ++i) {
            enter(entries[i]);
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
