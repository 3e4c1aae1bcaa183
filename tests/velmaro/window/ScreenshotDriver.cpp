// Linked with the program's own main: once the real start-up has shown the window, picks the
// municipality named by VELMARO_SCREENSHOT_SITE (default "L'Aquila (AQ)"), renders the window
// into the PNG named by VELMARO_SCREENSHOT_OUT and ends the run without the shut-down.
#include "velmaro/window/Form1.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace {

int attempts = 0;

velmaro::window::Form1* shownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<velmaro::window::Form1*>(widget);
        if (form != nullptr && form->isVisible()) {
            return form;
        }
    }
    return nullptr;
}

void fail(const char* reason)
{
    std::fprintf(stderr, "screenshot: %s\n", reason);
    QCoreApplication::exit(1);
}

void takeShot()
{
    velmaro::window::Form1* form = shownWindow();
    if (form == nullptr) {
        if (++attempts > 200) {
            fail("the window was never shown");
            return;
        }
        QTimer::singleShot(50, qApp, &takeShot);
        return;
    }
    const QString site = qEnvironmentVariableIsSet("VELMARO_SCREENSHOT_SITE")
                             ? qEnvironmentVariable("VELMARO_SCREENSHOT_SITE")
                             : QStringLiteral("L'Aquila (AQ)");
    auto* combo4 = form->findChild<QComboBox*>(QStringLiteral("Combo4"));
    const int index = combo4->findText(site, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        fail("the municipality is not in the list");
        return;
    }
    combo4->setCurrentIndex(index);
    emit combo4->activated(index);
    form->tick();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    const QString out = qEnvironmentVariable("VELMARO_SCREENSHOT_OUT");
    if (out.isEmpty() || !form->grab().save(out, "PNG")) {
        fail("cannot write the picture (set VELMARO_SCREENSHOT_OUT)");
        return;
    }
    QCoreApplication::exit(0);
}

void scheduleShot()
{
    QTimer::singleShot(0, qApp, &takeShot);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleShot)
