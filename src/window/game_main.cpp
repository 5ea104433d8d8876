// The game's start.
#include "game_main.h"

#include <QApplication>
#include <utility>

#include "icon.h"

namespace selvarn {

int RunGame(int& argc, char* argv[], const std::function<void(Form1&)>& prepare,
            std::unique_ptr<RandomSource> random) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Selvarn"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("selvarn"));
    QApplication::setWindowIcon(SelvarnIcon());

    // Built after the application, since a widget needs one to exist, and destroyed before it,
    // being declared later.
    Form1 form(std::move(random));
    // An empty prepare is skipped; one given runs before Form_Load, so a pause length it sets
    // already holds for the greeting.
    if (prepare) {
        prepare(form);
    }
    form.Form_Load();
    return QApplication::exec();
}

}  // namespace selvarn
