// selvarn_first_paint: the game, started exactly as the game starts, that prints the monotonic
// clock in nanoseconds once the greeting has been painted and flushed, then quits. Built for the
// start-up benchmark only.
#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "game_main.h"

namespace {

class FirstPaintReport final : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Runs once the paint is done and on its way to the screen.
            QTimer::singleShot(0, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("%lld\n",
                            static_cast<long long>(std::chrono::nanoseconds(now).count()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    FirstPaintReport firstPaint;
    return selvarn::RunGame(argc, argv, [&firstPaint](selvarn::Form1& form) {
        form.Text1->viewport()->installEventFilter(&firstPaint);
    });
}
