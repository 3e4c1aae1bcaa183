// Qt's Italian texts in the message boxes and the text boxes' context menus, on the offscreen
// platform.
#include "common/gui/QtTranslations.h"

#include "common/gui/Dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using velmaro::common::gui::Dialogs;

namespace {

// The button texts of the message box `dialogs` shows, read while it is open, without the
// mnemonic marks; the box is answered with its last button.
QStringList buttonsOfBox(Dialogs::Buttons buttons)
{
    QStringList texts;
    QTimer::singleShot(0, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        const QList<QAbstractButton*> shown = box->buttons();
        for (const QAbstractButton* button : shown) {
            texts.append(QString(button->text()).remove(u'&'));
        }
        texts.sort(); // the order of the buttons is the platform's
        shown.last()->click();
    });
    velmaro::common::gui::MessageBoxDialogs dialogs;
    dialogs.show(nullptr, u"Aggiornamento"_s, u"Scaricare la nuova versione?"_s,
                 Dialogs::Icon::Question, buttons);
    return texts;
}

} // namespace

class QtTranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    void questionsAndContextMenusReadItalianOnceInstalled();
};

void QtTranslationsTest::questionsAndContextMenusReadItalianOnceInstalled()
{
    if (!QFile::exists(
            QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(u"qtbase_it.qm"_s))) {
        QSKIP("Qt's Italian translations (qt6-translations-l10n) are not installed");
    }
    QCOMPARE(buttonsOfBox(Dialogs::Buttons::YesNo), (QStringList{u"No"_s, u"Yes"_s}));

    // A damaged file in the program folder is passed over for Qt's own.
    QTemporaryDir program;
    QVERIFY(QDir(program.path()).mkpath(u"translations"_s));
    QFile damaged(program.filePath(u"translations/qtbase_it.qm"_s));
    QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write("not a catalogue") > 0);
    damaged.close();
    QVERIFY(velmaro::common::gui::installQtTranslations(program.path()));

    QCOMPARE(buttonsOfBox(Dialogs::Buttons::YesNo), (QStringList{u"No"_s, u"Sì"_s}));
    QCOMPARE(buttonsOfBox(Dialogs::Buttons::Ok), QStringList{u"OK"_s});
    QLineEdit box;
    box.setText(u"42.35"_s);
    const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList captions;
    for (const QAction* action : menu->actions()) {
        captions.append(action->text().remove(u'&').section(u'\t', 0, 0));
    }
    QVERIFY2(captions.contains(u"Copia"_s) && captions.contains(u"Seleziona tutto"_s),
             qPrintable(captions.join(u", "_s)));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QtTranslationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "QtTranslationsTest.moc"
