// Writes the icon in every desktop size as hicolor/<n>x<n>/apps/selvarn.png under a folder.
// The packaging icons are made with it; a test checks that they still match the design.
#include <QDir>
#include <QString>
#include <cstdio>

#include "icon.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const int size : selvarn::IconSizes) {
        const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        if (!root.mkpath(folder) ||
            !selvarn::SelvarnIconImage(size).save(root.filePath(folder + "/selvarn.png"), "PNG")) {
            std::fprintf(stderr, "cannot write the %dx%d icon\n", size, size);
            return 1;
        }
    }
    return 0;
}
