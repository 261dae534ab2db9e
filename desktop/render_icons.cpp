// Build step: renders the program's icon into a hicolor icon-theme tree.
//
//   render_icons FOLDER NAME SIZE...
//
// writes FOLDER/<SIZE>x<SIZE>/apps/NAME.png for every SIZE. Exit status 0 when every file was written, 1 when one
// could not be written, 2 for wrong arguments.

#include "app/window_icon.h"

#include <QDir>
#include <QString>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_icons FOLDER NAME SIZE...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        bool isNumber = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&isNumber);
        if (!isNumber || size < 1 || size > 1024) {
            std::fprintf(stderr, "render_icons: not an icon size: %s\n", argv[i]);
            return 2;
        }
        const QString sizeFolder = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(sizeFolder, name);
        if (!QDir().mkpath(sizeFolder) || !quorrin::RenderWindowIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "render_icons: cannot write %s\n", file.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
