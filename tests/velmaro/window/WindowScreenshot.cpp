// Renders the main window with a municipality chosen into a PNG, for the README:
//   velmaro_window_screenshot PROGRAM_FOLDER OUT.png [MUNICIPALITY]
// Runs the real start-up on PROGRAM_FOLDER (which needs "Database.mdb"); messages are answered
// without being shown and nothing is started.
#include "common/Clock.h"
#include "tests/support/qt/FakeDialogs.h"
#include "tests/support/qt/FakeProcessLauncher.h"
#include "velmaro/window/Form1.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fputs("usage: velmaro_window_screenshot PROGRAM_FOLDER OUT.png [MUNICIPALITY]\n",
                   stderr);
        return 2;
    }
    const QString municipality = args.size() > 3 ? args.at(3) : QStringLiteral("L'Aquila (AQ)");
    QTemporaryDir work;
    velmaro::test_support::FakeDialogs dialogs;
    velmaro::test_support::FakeProcessLauncher launcher;
    velmaro::common::SystemClock clock;
    velmaro::window::Form1Parts parts;
    parts.programFolder = QDir::cleanPath(args.at(1));
    parts.workFolder = work.path();
    parts.dialogs = &dialogs;
    parts.processLauncher = &launcher;
    parts.clock = &clock;
    velmaro::window::Form1 form(parts);
    if (!form.startUp()) {
        std::fputs("the start-up ended the run\n", stderr);
        return 1;
    }
    form.show();
    auto* combo4 = form.findChild<QComboBox*>(QStringLiteral("Combo4"));
    const int index = combo4->findText(municipality, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        std::fputs("municipality not in the list\n", stderr);
        return 1;
    }
    combo4->setCurrentIndex(index);
    emit combo4->activated(index);
    form.tick();
    QCoreApplication::processEvents();
    if (!form.grab().save(args.at(2), "PNG")) {
        std::fputs("cannot write the picture\n", stderr);
        return 1;
    }
    return 0;
}
