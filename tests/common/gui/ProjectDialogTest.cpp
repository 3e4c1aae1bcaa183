// The dialog "Dati del progetto" on the offscreen platform, and what askProjectData keeps.
#include "common/gui/ProjectDialog.h"

#include "common/ProjectPrompt.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;
using velmaro::common::ProjectData;

namespace {

// Acts on the dialog once it is shown, while exec() runs.
void whenShown(std::function<void(QDialog&)> act)
{
    // The timer fires only once an event loop runs, so whenShown() has to be called before the
    // blocking call that opens the dialog. The action is moved into the lambda because this
    // function returns long before it is used.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // On failure QVERIFY leaves only this lambda, which keeps the null pointer from being
        // dereferenced below.
        QVERIFY(dialog != nullptr);
        act(*dialog);
    });
}

QLineEdit* edit(QDialog& dialog, const QString& name)
{
    // Looks the field up by object name and gives null when none matches, so the names used in the
    // tests must be the ones the dialog sets.
    return dialog.findChild<QLineEdit*>(name);
}

} // namespace

// Each test queues its user actions with whenShown() and then makes the call that blocks on the
// modal dialog; the queued action reads or fills the fields and clicks a button, which lets the
// call return its answer.
class ProjectDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void showsTheRememberedDataAndGivesWhatIsTyped()
    {
        const ProjectData initial{u"Ente"_s, u"Ponte"_s, u"Ing. Neri"_s, u"Km 12"_s,
                                  QDate(2026, 12, 31)};
        ProjectData shown;
        whenShown([&shown](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), u"Dati del progetto"_s);
            // The fields are read before anything is typed, so this captures what the dialog was
            // given rather than the edited client.
            shown = {edit(dialog, u"clientEdit"_s)->text(), edit(dialog, u"workEdit"_s)->text(),
                     edit(dialog, u"designerEdit"_s)->text(), edit(dialog, u"notesEdit"_s)->text(),
                     dialog.findChild<QDateEdit*>(u"dateEdit"_s)->date()};
            edit(dialog, u"clientEdit"_s)->setText(u"  Comune di Prova  "_s);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        velmaro::common::gui::ProjectDialogPrompt prompt;
        const std::optional<ProjectData> answer = prompt.ask(nullptr, initial);
        QCOMPARE(shown, initial);
        QVERIFY(answer.has_value());
        QCOMPARE(answer->client, u"Comune di Prova"_s); // blanks around a text are dropped
        QCOMPARE(answer->work, initial.work);
        QCOMPARE(answer->date, initial.date);
    }

    void aCancelGivesNothingAndKeepsNothing()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString settings = folder.filePath(u"Settings.ini"_s);
        // Only the client is stored beforehand; the other texts are empty and the date is null.
        QVERIFY(velmaro::common::saveProjectData(settings, {u"Ente"_s, {}, {}, {}, {}}));
        whenShown([](QDialog& dialog) {
            QCOMPARE(edit(dialog, u"clientEdit"_s)->text(), u"Ente"_s);
            edit(dialog, u"clientEdit"_s)->setText(u"Altro"_s);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
        velmaro::common::gui::ProjectDialogPrompt prompt;
        QVERIFY(!velmaro::common::askProjectData(prompt, nullptr, settings).has_value());
        // "Altro" was typed but cancelled, so the file must still hold "Ente". The null date is
        // enough here because only the client is compared.
        QCOMPARE(velmaro::common::loadProjectData(settings, QDate()).client, u"Ente"_s);

        // Confirmed, the texts are kept for the next time and the date is today's.
        whenShown([](QDialog& dialog) {
            edit(dialog, u"designerEdit"_s)->setText(u"Ing. Bianchi"_s);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        const auto kept = velmaro::common::askProjectData(prompt, nullptr, settings);
        QVERIFY(kept.has_value());
        QCOMPARE(kept->date, QDate::currentDate());
        // The date passed in comes back unchanged although today's was confirmed just before,
        // which shows that the texts are remembered and the date is not. The client was not
        // touched in the second dialog, so "Ente" also proves that the stored texts were loaded
        // into it.
        const ProjectData next = velmaro::common::loadProjectData(settings, QDate(2030, 1, 2));
        QCOMPARE(next.client, u"Ente"_s);
        QCOMPARE(next.designer, u"Ing. Bianchi"_s);
        QCOMPARE(next.date, QDate(2030, 1, 2));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ProjectDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ProjectDialogTest.moc"
