// Selvarn: a hot-seat economic strategy game for two to six players, each with a base on the Moon.
#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "form1.h"
#include "icon.h"

namespace {

// For the start-up benchmark only: with SELVARN_REPORT_FIRST_PAINT set, the game prints the
// monotonic clock in nanoseconds once the greeting has been painted and flushed, and quits.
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Selvarn"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("selvarn"));
    QApplication::setWindowIcon(selvarn::SelvarnIcon());

    selvarn::Form1 form;
    FirstPaintReport firstPaint;
    if (std::getenv("SELVARN_REPORT_FIRST_PAINT") != nullptr) {
        form.Text1->viewport()->installEventFilter(&firstPaint);
    }
    form.Form_Load();
    return QApplication::exec();
}
