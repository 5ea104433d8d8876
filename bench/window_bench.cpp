// The window under a real display server: how long the Enter that ends trading or ends a turn
// takes until the log has painted, for the game's window and, side by side in the same run, for a
// window whose log re-sets its whole text for every line; what one entry's log writing costs
// without painting; how long a pause really waits; and whether the window's memory stays put over
// a long game.
//
// Needs a display: run it under Xvfb with QT_QPA_PLATFORM=xcb (bench/run does).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "form1.h"
#include "literal_log.h"
#include "log.h"
#include "player.h"
#include "recording_console.h"
#include "split_mix_random.h"

namespace selvarn::bench {
namespace {

constexpr std::uint64_t kSeed = 7001;

using Clock = std::chrono::steady_clock;

// Notes every paint of the widget it watches.
class PaintWatch final : public QObject {
  public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;
    Clock::time_point paintStart;  // when the first paint since the reset began

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            paintStart = Clock::now();
        }
        return false;
    }
};

// Handles events until the watched widget has painted (the paint and the flush to the display
// happen within one round of the event loop), or a second has gone by.
bool WaitForPaint(PaintWatch& watch) {
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    while (!watch.painted) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (Clock::now() > deadline) {
            return false;
        }
    }
    return true;
}

// Handles events until the window has played back everything, or five seconds have gone by.
bool WaitForIdle(Form1& form) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (form.busy()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (Clock::now() > deadline) {
            return false;
        }
    }
    return true;
}

// Lets the window settle: whatever is queued is handled and painted.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void PressEnter(QLineEdit* input) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(input, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(input, &release);
}

// A window like the game's, whose log is a QTextEdit written the plain way.
class LiteralWindow final : public QMainWindow {
  public:
    LiteralWindow()
        : Text1(new QTextEdit),
          Text2(new QLineEdit),
          console_(Text1),
          random_(kSeed),
          game_(console_, random_) {
        auto* client = new QWidget;
        auto* layout = new QVBoxLayout(client);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(Text1);
        layout->addWidget(Text2);
        setCentralWidget(client);
        QFont font(QStringLiteral("Courier New"), 12);
        font.setStyleHint(QFont::TypeWriter);
        Text1->setFont(font);
        Text1->setReadOnly(true);
        Text1->setUndoRedoEnabled(false);
        Text1->setAcceptRichText(false);
        Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Text1->setLineWrapMode(QTextEdit::WidgetWidth);
        Text2->setFont(font);
        Text2->installEventFilter(this);
        setWindowTitle(QStringLiteral("Selvarn (the plain log)"));
        resize(Form1::ClientWidth, Form1::ClientHeight);
    }

    Game& game() { return game_; }
    QTextEdit* const Text1;
    QLineEdit* const Text2;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Text2 && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                game_.OK(Text2->text().toStdString(), true);
                Text2->clear();
                return true;
            }
        }
        return QMainWindow::eventFilter(watched, event);
    }

  private:
    LiteralLogConsole console_;
    SplitMixRandom random_;
    Game game_;
};

// One window on the screen with its game, its input line and the watch on its log.
struct Table {
    const Game* game;
    QLineEdit* input;
    QWidget* log;
    std::unique_ptr<PaintWatch> watch;
    // The game's window, which plays an entry's pauses back on its timer: each Play waits for
    // the playback's end (after the timing) so that the next entry meets an idle window.
    Form1* form = nullptr;
    // The last Play's parts: the Enter's handler (rules, log and caret), the wait from there to
    // the start of the log's paint, and the paint with the flush to the display.
    double handlerSeconds = 0;
    double waitSeconds = 0;
    double paintSeconds = 0;

    // Types the entry, lets the window paint it, presses Enter and waits for the log's paint.
    // Returns the seconds from the Enter to the painted log.
    double Play(const std::string& entry) {
        input->setText(QString::fromStdString(entry));
        Settle();
        watch->painted = false;
        const auto start = Clock::now();
        PressEnter(input);
        const auto handled = Clock::now();
        const bool painted = WaitForPaint(*watch);
        const auto end = Clock::now();
        if (form != nullptr && !WaitForIdle(*form)) {
            return -1;
        }
        Settle();
        if (!painted) {
            return -1;
        }
        const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
        handlerSeconds = seconds(handled - start);
        waitSeconds = seconds(watch->paintStart - handled);
        paintSeconds = seconds(end - watch->paintStart);
        return seconds(end - start);
    }
};

std::unique_ptr<Form1> OpenGameWindow(Table& table) {
    auto form = std::make_unique<Form1>(std::make_unique<SplitMixRandom>(kSeed));
    form->setPauseLength([](int) { return 0; });
    form->setBeepFunction([] {});
    form->move(0, 0);
    form->Form_Load();
    form->session().setPauses(false);
    table = Table{&form->game(), form->Text2, form->Text1->viewport(),
                  std::make_unique<PaintWatch>(form->Text1->viewport()), form.get()};
    return form;
}

std::unique_ptr<LiteralWindow> OpenLiteralWindow(Table& table) {
    auto window = std::make_unique<LiteralWindow>();
    window->move(Form1::ClientWidth + 40, 0);
    window->show();
    window->game().PauseMs = 0;
    window->game().Game_Start();
    table = Table{&window->game(), window->Text2, window->Text1->viewport(),
                  std::make_unique<PaintWatch>(window->Text1->viewport())};
    return window;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void ReportLatencies(benchmark::State& state, const std::string& prefix,
                     const std::vector<double>& seconds) {
    state.counters[prefix + "p50_ms"] = Percentile(seconds, 0.50) * 1e3;
    state.counters[prefix + "p90_ms"] = Percentile(seconds, 0.90) * 1e3;
    state.counters[prefix + "p99_ms"] = Percentile(seconds, 0.99) * 1e3;
    state.counters[prefix + "max_ms"] = Percentile(seconds, 1.0) * 1e3;
}

// Both windows play the same calm game in lock step (same seed, same entries); each Enter that
// ends trading or a turn is timed in both, once the logs are full. One iteration is one such
// Enter in each window; the iteration time is the game window's.
void BM_TurnLatency(benchmark::State& state) {
    Table ours;
    Table literal;
    const auto form = OpenGameWindow(ours);
    const auto plain = OpenLiteralWindow(literal);
    QApplication::processEvents();
    Settle();
    ScriptedPlayer player(Style::Calm);

    std::vector<double> oursSeconds;
    std::vector<double> literalSeconds;
    std::vector<double> ratios;
    bool failed = false;
    // The next entry that ends trading or a turn, with every entry before it played in both.
    const auto nextTurnEntry = [&]() -> std::string {
        for (;;) {
            std::string entry = player.Next(*ours.game);
            const bool full = form->logText().size() >= static_cast<qsizetype>(Log::Keep);
            if (full && EndsTradingOrTurn(*ours.game, entry)) {
                return entry;
            }
            if (ours.Play(entry) < 0 || literal.Play(entry) < 0) {
                failed = true;
            }
        }
    };
    for (auto _ : state) {
        const std::string entry = nextTurnEntry();
        const double a = ours.Play(entry);
        const double b = literal.Play(entry);
        if (a < 0 || b < 0 || failed || ours.game->Phase != literal.game->Phase) {
            state.SkipWithError("a window did not paint, or the games drifted apart");
            break;
        }
        state.SetIterationTime(a);
        oursSeconds.push_back(a);
        literalSeconds.push_back(b);
        ratios.push_back(b / a);
    }
    ReportLatencies(state, "ours_", oursSeconds);
    ReportLatencies(state, "literal_", literalSeconds);
    state.counters["ratio_median"] = Percentile(ratios, 0.5);
    state.counters["ratio_of_medians"] =
        Percentile(literalSeconds, 0.5) / std::max(1e-12, Percentile(oursSeconds, 0.5));
    state.counters["log_chars"] = static_cast<double>(form->logText().size());
}
BENCHMARK(BM_TurnLatency)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The game's window alone on the screen, as it is played: the same calm game and the same timed
// Enters.
void BM_TurnLatencyAlone(benchmark::State& state) {
    Table ours;
    const auto form = OpenGameWindow(ours);
    Settle();
    ScriptedPlayer player(Style::Calm);
    std::vector<double> seconds;
    std::vector<double> handler;
    std::vector<double> wait;
    std::vector<double> paint;
    bool failed = false;
    for (auto _ : state) {
        std::string entry = player.Next(*ours.game);
        while (form->logText().size() < static_cast<qsizetype>(Log::Keep) ||
               !EndsTradingOrTurn(*ours.game, entry)) {
            failed = failed || ours.Play(entry) < 0;
            entry = player.Next(*ours.game);
        }
        const double a = ours.Play(entry);
        if (a < 0 || failed) {
            state.SkipWithError("the window did not paint");
            break;
        }
        state.SetIterationTime(a);
        seconds.push_back(a);
        handler.push_back(ours.handlerSeconds);
        wait.push_back(ours.waitSeconds);
        paint.push_back(ours.paintSeconds);
    }
    ReportLatencies(state, "ours_", seconds);
    state.counters["handler_p50_ms"] = Percentile(handler, 0.5) * 1e3;
    state.counters["handler_p99_ms"] = Percentile(handler, 0.99) * 1e3;
    state.counters["wait_p50_ms"] = Percentile(wait, 0.5) * 1e3;
    state.counters["wait_p99_ms"] = Percentile(wait, 0.99) * 1e3;
    state.counters["paint_p50_ms"] = Percentile(paint, 0.5) * 1e3;
    state.counters["paint_p99_ms"] = Percentile(paint, 0.99) * 1e3;
}
BENCHMARK(BM_TurnLatencyAlone)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- The log's writing alone, no painting ------------------------------------------------------

// Every console call of a stretch of calm play, entry by entry, as the rules' recording console
// hands them to the window.
const std::vector<std::vector<ConsoleCall>>& RecordedEntries() {
    static const std::vector<std::vector<ConsoleCall>> recorded = [] {
        Log log;
        RecordingConsole console(&log);
        SplitMixRandom random(kSeed);
        Game game(console, random);
        game.Game_Start();
        std::vector<std::vector<ConsoleCall>> entries{console.take()};
        ScriptedPlayer player(Style::Calm);
        for (int i = 0; i < 2000; ++i) {
            game.OK(player.Next(game), true);
            entries.push_back(console.take());
        }
        return entries;
    }();
    return recorded;
}

// The game's log: the edits of one entry's calls go to the text model, then one flush to the
// document and the caret to the end, as the window does after each Enter.
void BM_LogAppendOurs(benchmark::State& state) {
    QPlainTextEdit edit;
    edit.setUndoRedoEnabled(false);
    edit.resize(Form1::ClientWidth, Form1::ClientHeight);
    MessageLog log(edit.document());
    const auto& recorded = RecordedEntries();
    std::size_t i = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        for (const ConsoleCall& call : recorded[i]) {
            switch (call.kind) {
                case ConsoleCall::Kind::Line:
                    ++lines;
                    log.apply(call.edit);
                    break;
                case ConsoleCall::Kind::Echo:
                case ConsoleCall::Kind::Clear:
                    log.apply(call.edit);
                    break;
                default:
                    break;
            }
        }
        log.flush();
        edit.moveCursor(QTextCursor::End);
        edit.ensureCursorVisible();
        i = i + 1 == recorded.size() ? 0 : i + 1;
    }
    state.counters["lines_per_entry"] =
        static_cast<double>(lines) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogAppendOurs)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same calls, the plain way.
void BM_LogAppendLiteral(benchmark::State& state) {
    QTextEdit edit;
    edit.setUndoRedoEnabled(false);
    edit.resize(Form1::ClientWidth, Form1::ClientHeight);
    LiteralLogConsole console(&edit);
    const auto& recorded = RecordedEntries();
    std::size_t i = 0;
    for (auto _ : state) {
        for (const ConsoleCall& call : recorded[i]) {
            switch (call.kind) {
                case ConsoleCall::Kind::Line:
                    console.printLine(call.text);
                    break;
                case ConsoleCall::Kind::Echo:
                    console.echo(call.text);
                    break;
                case ConsoleCall::Kind::Clear:
                    console.clearLog();
                    break;
                default:
                    break;
            }
        }
        i = i + 1 == recorded.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogAppendLiteral)->Unit(benchmark::kMicrosecond)->UseRealTime();

// --- How long a pause waits ----------------------------------------------------------------------

// The restaurant's switchable pause of 500 ms, played back on the window's timer: from the pause's
// start (the lines before it shown) to the playback going on after it. Reported: how much longer
// than its 500 ms the pause lasted.
void BM_PauseLength(benchmark::State& state) {
    Table ours;
    const auto form = OpenGameWindow(ours);
    form->session().setPauses(true);
    Settle();
    Clock::time_point pauseStart;
    int pauseMs = 0;
    form->setPauseLength([&](int ms) {
        pauseStart = Clock::now();
        pauseMs = ms;
        return ms;
    });
    for (const char* entry : {"2", "Ada", "Bo", "", "0"}) {
        ours.Play(entry);
        if (!WaitForIdle(*form)) {
            state.SkipWithError("the window never finished playing back");
            return;
        }
    }
    std::vector<double> overrun;
    for (auto _ : state) {
        if (ours.game->Phase != Phase::Build) {
            state.SkipWithError("not at the build menu");
            break;
        }
        pauseMs = 0;
        ours.input->setText(QStringLiteral("1"));  // a restaurant, its line and the pause
        PressEnter(ours.input);
        Clock::time_point resumed;
        const QMetaObject::Connection done =
            QObject::connect(form.get(), &Form1::idle, [&] { resumed = Clock::now(); });
        const bool finished = WaitForIdle(*form);
        QObject::disconnect(done);
        if (!finished || pauseMs != Session::SwitchedPauseMs) {
            state.SkipWithError("the pause did not play back");
            break;
        }
        const double seconds = std::chrono::duration<double>(resumed - pauseStart).count();
        state.SetIterationTime(seconds);
        overrun.push_back(seconds - pauseMs / 1e3);
    }
    state.counters["overrun_p50_ms"] = Percentile(overrun, 0.5) * 1e3;
    state.counters["overrun_max_ms"] = Percentile(overrun, 1.0) * 1e3;
}
BENCHMARK(BM_PauseLength)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Memory over a long game --------------------------------------------------------------------

// The game window plays a calm game, painting after every entry; resident memory after 1 000
// entries and after 100 000. Run it in a process of its own.
void BM_WindowMemory(benchmark::State& state) {
    constexpr std::size_t kEarly = 1'000;
    const auto late = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        Table ours;
        const auto form = OpenGameWindow(ours);
        Settle();
        ScriptedPlayer player(Style::Calm);
        std::int64_t early = 0;
        for (std::size_t i = 1; i <= late; ++i) {
            if (ours.Play(player.Next(*ours.game)) < 0) {
                state.SkipWithError("the window did not paint");
                return;
            }
            if (i == kEarly) {
                early = ResidentKiB();
            }
        }
        const std::int64_t end = ResidentKiB();
        state.counters["rss_1k_kib"] = static_cast<double>(early);
        state.counters["rss_end_kib"] = static_cast<double>(end);
        state.counters["rss_growth_kib"] = static_cast<double>(end - early);
        state.counters["entries"] = static_cast<double>(late);
    }
}
BENCHMARK(BM_WindowMemory)->Arg(100'000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace selvarn::bench

int main(int argc, char** argv) {
    // Qt gets only the program's name; the flags are Google Benchmark's.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
