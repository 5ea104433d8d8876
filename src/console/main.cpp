// Selvarn: a hot-seat economic strategy game for two to six players, each with a base on the Moon.
#include <QApplication>

#include "form1.h"
#include "icon.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Selvarn"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("selvarn"));
    QApplication::setWindowIcon(selvarn::SelvarnIcon());

    selvarn::Form1 form;
    form.Form_Load();
    return QApplication::exec();
}
