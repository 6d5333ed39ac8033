// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the program's icon as PNG files for the desktop's icon theme:
//   kestova-icon-files FOLDER SIZE...   ->  FOLDER/SIZE/kestova.png
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "resources/ProgramIcon.h"

int main(int argc, char** argv)
{
    // Must exist before the first QPixmap is drawn; it also takes the options Qt knows out of argc
    // and argv before they are counted.
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: kestova-icon-files FOLDER SIZE...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        // Text that is no number gives 0, which the check below rejects before making a folder.
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        const QString dir = folder + '/' + QString::number(size);
        if (size <= 0 || !QDir().mkpath(dir) || !ProgramIcon::Draw(size).save(dir + "/kestova.png")) {
            std::fprintf(stderr, "kestova-icon-files: could not write the %s icon\n", argv[i]);
            // Stops at the first failure; icons already written stay.
            return 1;
        }
    }
    return 0;
}
