/*
 * Builds the text of the information box and hooks it to a menu item of the site window. The text
 * is put together afresh each time the item is chosen, and the box takes its title from the same
 * constant as the item.
 */
#include "velmaro/maps/widgets/AboutItem.h"

#include "common/gui/Dialogs.h"
#include "velmaro/maps/Coastline.h"
#include "velmaro/window/ProgramVersion.h"
#include "velmaro/window/SiteWindow.h"

#include <QAction>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace velmaro::maps::widgets {

namespace {

const QString kAboutTitle = u"Informazioni su Velmaro"_s;

} // namespace

QString aboutText()
{
    // arg applies to this first literal alone, so a percent sign in the attribution is never taken
    // for a placeholder.
    return u"Velmaro %1\n\n"_s.arg(QString::fromLatin1(window::ProgramVersion))
           + u"Pericolosità sismica: griglia di riferimento NTC 2008 (Allegato B).\n"_s
           + u"Comuni: elenco ISTAT.\n"_s
           + QString::fromUtf8(kCoastAttribution.data(),
                               static_cast<qsizetype>(kCoastAttribution.size()))
           + u" (testo della licenza: LICENSE-coastlines-LGPL-3.txt nella cartella del "
             "programma)."_s;
}

void addAboutItem(window::SiteWindow& window)
{
    QAction* item = window.addMenuItem(u"Menù_Help"_s, kAboutTitle);
    if (item == nullptr) {
        return;
    }
    item->setObjectName(u"Menù_Informazioni"_s);
    // The window's widget is the connection's context: once it is destroyed the lambda, which
    // holds `window` by reference, is no longer called.
    QObject::connect(item, &QAction::triggered, window.widget(), [&window] {
        window.dialogs().show(window.widget(), kAboutTitle, aboutText(),
                              common::gui::Dialogs::Icon::Information,
                              common::gui::Dialogs::Buttons::Ok);
    });
}

} // namespace velmaro::maps::widgets
