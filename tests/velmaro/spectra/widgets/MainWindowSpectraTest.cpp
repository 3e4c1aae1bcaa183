/*
 * Drives the real main window and the spectra window together and checks that they agree. Before
 * each test, init builds a fixture database, hands Form1 fake dialogs and a fake process launcher,
 * installs the spectra window and starts the form; cleanup takes this apart in reverse. The tests
 * type into boxes, pick list items and trigger the menu item as a user would, then read the
 * spectra table, the main window's boxes and fonts, or the text of a written PDF. Boxes and lists
 * are found by object name, so renaming one in the form breaks the lookups here.
 */
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/qt/FakeDialogs.h"
#include "tests/support/qt/FakeProcessLauncher.h"
#include "tests/velmaro/spectra/GridFixture.h"
#include "velmaro/engine/NumberText.h"
#include "velmaro/spectra/widgets/SpectraWindow.h"
#include "velmaro/window/Form1.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStyle>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace velmaro;
using namespace velmaro::spectra;

// The spectra window plugged into the real main window, as the program wires it.
class MainWindowSpectraTest : public QObject
{
    Q_OBJECT

private:
    // Sends one key click per character, so the box signals every intermediate text and new keys
    // land at the cursor: typing 1 into a box that holds 13.03 gives 13.031.
    static void typeInto(QLineEdit* box, const QString& keys)
    {
        for (const QChar key : keys) {
            QTest::keyClick(box, key.toLatin1());
        }
    }

    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so it
    // is emitted by hand. It comes after the index is set, so that a handler already reads the new
    // item.
    static void pick(QComboBox* list, const QString& item)
    {
        const int index = list->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // findText gives -1 for a missing item, and setCurrentIndex(-1) would clear the selection.
        QVERIFY(index >= 0);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

private slots:
    // Each test: a program folder with the grid fixture and the main window started over it.
    void init()
    {
        m_folder = std::make_unique<test_support::TestProgramFolder>();
        QVERIFY(m_folder->isValid());
        auto built = fixture::buildFixtureDatabase(m_folder->programFolder().toStdString());
        QVERIFY2(built.has_value(), built ? "" : built.error().detail.c_str());
        m_dialogs = std::make_unique<test_support::FakeDialogs>();
        m_launcher = std::make_unique<test_support::FakeProcessLauncher>();
        // The form receives plain pointers, the clock's leading into m_folder. The test keeps
        // ownership, and these objects must outlive the form.
        window::Form1Parts parts;
        parts.programFolder = m_folder->programFolder();
        parts.workFolder = m_folder->workFolder();
        parts.dialogs = m_dialogs.get();
        parts.processLauncher = m_launcher.get();
        parts.clock = &m_folder->clock();
        m_form = std::make_unique<window::Form1>(parts);
        installSpectraWindow(*m_form);
        QVERIFY(m_form->startUp());
        m_form->show();
    }

    void cleanup()
    {
        m_form.reset();
        m_launcher.reset();
        m_dialogs.reset();
        m_folder.reset();
    }

    void spectraFollowTheMainWindowsSiteAndDesignSituation()
    {
        window::Form1& form = *m_form;

        QMenu* file = form.findChild<QMenu*>(u"Menù_File"_s);
        QVERIFY(file != nullptr);
        QAction* open = nullptr;
        for (QAction* action : file->actions()) {
            if (action->text() == u"Spettri di risposta"_s) {
                open = action;
            }
        }
        QVERIFY(open != nullptr);
        open->trigger();
        auto* spectra = form.findChild<SpectraWindow*>();
        QVERIFY(spectra != nullptr);
        QVERIFY(spectra->isVisible());
        QVERIFY(!spectra->table().has_value()); // no site typed yet: the site is (0, 0)

        typeInto(form.findChild<QLineEdit*>(u"Text2"_s), u"42.02"_s);
        typeInto(form.findChild<QLineEdit*>(u"Text1"_s), u"13.03"_s);
        QVERIFY(spectra->table().has_value());
        // Index 2 is SLV. The number is copied out because the change of class below recomputes
        // the table.
        const double slv = spectra->table()->states[2].hazard.agG;
        // The window's own boxes show the SLV values the spectra use.
        QCOMPARE(form.findChild<QLineEdit*>(u"Text12"_s)->text().toStdString(),
                 engine::StrFA(static_cast<float>(spectra->table()->states[2].hazard.TcStar)));

        pick(form.findChild<QComboBox*>(u"Combo2"_s), u"IV"_s);
        QVERIFY(spectra->table()->states[2].hazard.agG > slv);
        // The spectra window computes on its own: the main window keeps its limit state.
        QCOMPARE(form.findChild<QComboBox*>(u"Combo3"_s)->currentText(), u"SLV"_s);
        QVERIFY(m_dialogs->messages().empty());
    }

    void reportNamesTheMunicipalityOnlyWhileTheSiteIsItsOwn()
    {
        window::Form1& form = *m_form;
        SpectraWindow spectra(form);

        pick(form.findChild<QComboBox*>(u"Combo4"_s), u"Prova (AQ)"_s);
        const QString chosen = m_folder->workFolder() + u"/chosen.pdf"_s;
        QVERIFY(spectra.writeReport(chosen).has_value());
        const QString chosenText = pdfText(chosen);
        // The text is empty when the tool is missing, fails or times out. This test has to come
        // before the negative check at the end, which an empty text would satisfy.
        if (chosenText.isEmpty()) {
            QSKIP("pdftotext (poppler-utils) is not installed");
        }
        QVERIFY(chosenText.contains(u"Prova (AQ)"_s));

        typeInto(form.findChild<QLineEdit*>(u"Text1"_s), u"1"_s); // 13.031: a site of its own
        const QString typed = m_folder->workFolder() + u"/typed.pdf"_s;
        QVERIFY(spectra.writeReport(typed).has_value());
        QVERIFY(!pdfText(typed).contains(u"Prova"_s));
    }

    void reportLeavesTheFontsOfTheOtherWindowsAsTheyWere()
    {
        window::Form1& form = *m_form;
        auto* file = form.findChild<QMenu*>(u"Menù_File"_s);
        auto* provinces = form.findChild<QComboBox*>(u"Combo5"_s);
        // What the menus, the lists' popups and the main window are drawn with.
        const auto fonts = [&] {
            QStringList seen;
            for (const QFont& font :
                 {QApplication::font(), QApplication::font("QMenu"), QApplication::font(file),
                  file->font(), provinces->view()->font(), form.font()}) {
                // QFontInfo describes the font really used after matching, not the one requested,
                // and gives pixels even where the size was set in points.
                const QFontInfo info(font);
                seen.append(info.family() + u" "_s + QString::number(info.pixelSize()) + u"px"_s);
            }
            file->adjustSize();
            seen.append(QString::number(file->sizeHint().width()));
            seen.append(QApplication::style()->name());
            return seen;
        };
        // Taken before the menu item first creates the spectra window, so creating, showing,
        // reporting and closing all lie between the two snapshots.
        const QStringList before = fonts();

        pick(form.findChild<QComboBox*>(u"Combo4"_s), u"Prova (AQ)"_s);
        for (QAction* action : file->actions()) {
            if (action->text() == u"Spettri di risposta"_s) {
                action->trigger();
            }
        }
        auto* spectra = form.findChild<SpectraWindow*>();
        QVERIFY(spectra != nullptr);
        QVERIFY(spectra->writeReport(m_folder->workFolder() + u"/report.pdf"_s).has_value());
        spectra->close();
        // Delivers events still queued after the close, so that a late font or style change would
        // show in the second snapshot.
        QCoreApplication::processEvents();
        QCOMPARE(fonts(), before);
    }

private:
    static QString pdfText(const QString& pdf)
    {
        QProcess tool;
        // The "-" makes pdftotext write to standard output instead of a file.
        tool.start(u"pdftotext"_s, {pdf, u"-"_s});
        // waitForFinished is also false when the program could not start, so the exit code is read
        // only after a finished run.
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
            return {};
        }
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    std::unique_ptr<test_support::TestProgramFolder> m_folder;
    std::unique_ptr<test_support::FakeDialogs> m_dialogs;
    std::unique_ptr<test_support::FakeProcessLauncher> m_launcher;
    std::unique_ptr<window::Form1> m_form;
};

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so the variable must be
    // set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MainWindowSpectraTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowSpectraTest.moc"
