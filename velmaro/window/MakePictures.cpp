// Paints the status-bar pictures and the program icon into a program folder at build time.
#include "velmaro/window/Pictures.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

// Returns 2 for a wrong argument count, 1 when the folder or a picture cannot be written and 0 on
// success, so the calling build step can tell failure from the exit code.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: velmaro_make_pictures PROGRAM_FOLDER\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so
    // repeated runs work.
    if (!QDir().mkpath(folder.path())) {
        std::fputs("cannot create the program folder\n", stderr);
        return 1;
    }
    using velmaro::window::internetPicture;
    using velmaro::window::programIcon;
    using velmaro::window::timerPicture;
    // The && chain stops at the first picture that fails to save; those written before it stay in
    // the folder. Format_RGB32 drops the alpha channel from the two bitmaps.
    const bool saved = timerPicture()
                           .convertToFormat(QImage::Format_RGB32)
                           .save(folder.filePath(QStringLiteral("Timer.bmp")), "BMP")
                       && internetPicture()
                              .convertToFormat(QImage::Format_RGB32)
                              .save(folder.filePath(QStringLiteral("Internet.bmp")), "BMP")
                       && programIcon().save(folder.filePath(QStringLiteral("Velmaro.png")), "PNG")
                       // The Windows resource file takes the icon in this format.
                       && programIcon().save(folder.filePath(QStringLiteral("Velmaro.ico")), "ICO");
    if (!saved) {
        std::fputs("cannot write the pictures\n", stderr);
        return 1;
    }
    return 0;
}
