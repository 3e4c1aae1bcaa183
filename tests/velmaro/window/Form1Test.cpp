// The main window driven with real widgets on the offscreen platform, over temporary program
// folders with a small real database.
#include "common/UsageStats.h"
#include "tests/velmaro/window/WindowFixture.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/LimitStates.h"
#include "velmaro/engine/SiteResult.h"
#include "velmaro/window/LimitStatesTable.h"
#include "velmaro/window/Pictures.h"
#include "velmaro/window/SearchPopup.h"
#include "velmaro/window/StatusPanel.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using velmaro::test_support::WindowRun;
using velmaro::window::StatusPanel;

namespace {

// Content of a usage file that was just created or reset: nine values, each on its own line ended
// by CR LF.
const QByteArray kNineZeros = "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";

const QString kFolderMessage =
    u"Si è verificato un errore nell'accesso alla directory in cui è installata "
    u"l'applicazione: se si utilizza Windows Vista (con UAC attivo) o Windows 7 "
    u"disinstallare l'applicazione e reinstallarla in una directory accessibile "
    u"(es.: c:\\corvanti)."_s;

// Builds a usage file from its values in stored order: number of uses, hours, minutes, seconds,
// three values that these tests only see carried along, downloaded files and downloaded megabytes.
// For example {"1", "0", "1", "30", ...} is one use of 1 minute 30 seconds. The number of values
// is not checked, so a test can also build a file that is too short.
QByteArray usoFile(std::initializer_list<const char*> values)
{
    QByteArray text;
    for (const char* value : values) {
        text += QByteArray(value) + "\r\n";
    }
    return text;
}

// Panels are looked up by object name among the children of the status bar; an unknown name gives
// null.
StatusPanel* panel(WindowRun& run, const QString& name)
{
    return run.form().statusBar()->findChild<StatusPanel*>(name);
}

// Computed in double and narrowed to float only at the end. The caller compares floats for exact
// equality, so the rounding has to be the same as in the value it checks; 45.1 degrees gives about
// 0.78714.
float radians(double degrees)
{
    return static_cast<float>(degrees / 180.0 * 3.14159265358979);
}

// The result boxes of a run, Text3 to Text13.
// The note line below the coordinates.
QString noteOf(WindowRun& run)
{
    return run.form().findChild<QLabel*>(u"SiteNote"_s)->text();
}

// Text i sits at index i - 3, so Text9 is at 6, Text10 at 7 and Text13 at 10. The tests below
// index the list that way.
QStringList results(WindowRun& run)
{
    QStringList texts;
    for (int i = 3; i <= 13; ++i) {
        texts.append(run.textOf(i));
    }
    return texts;
}

} // namespace

// Qt Test runs the private slots one by one in the order of their declaration. Each slot builds
// its own WindowRun with its own program folder, so no files or window pass from one test to the
// next. Process-wide state such as the default locale, the application font and the clipboard is
// shared, and a test that changes the locale or the font puts it back.
class Form1Test : public QObject
{
    Q_OBJECT

private slots:
    void startUpInAFreshFolderWritesItsFilesAndSelectsTheDefaults();
    void controlsCarryTheirNamesCaptionsAndLook();
    void everyControlIsInsideTheWindowOnLaptopScreens();
    void waitingNewVersionIsHandedToStarterOnlyWhenBothFilesArePresent();
    void failedHandOverRunsNormallyKeepsTheNewVersionAndSaysSoOnce();
    void unwritableProgramFolderShowsTheMessageAndWritesNothing();
    void typingALatitudeKeyByKeyComputesAfterEveryKey();
    void keysThatLeaveTheTextAsItWasKeepTheRegion();
    void altKeysOpenTheMenusWithoutTypingIntoTheBoxes();
    void menusAndListsKeepTheWindowsFontWhateverTheApplicationSets();
    void typedSiteAfterASardinianMunicipalityGetsItsOwnValues();
    void filtersNarrowTheMunicipalityList();
    void choosingAMunicipalityFillsTheBoxesAndComputes();
    void typingInTheMunicipalityBoxListsMatchesAndPicksNothing();
    void limitStatesTableEqualsFourComputationsAndMarksTheChosenOne();
    void copiaValoriPutsTheValuesWithTheLocalesDecimalMark();
    void pointCoordinatesFollowTheUsersDecimalMark();
    void enteringACoordinateBoxSelectsItsText();
    void usageStatisticsFollowTheClockAcrossMidnight();
    void damagedUsageFileIsResetAtStartUp();
    void chiudiSavesOnceAndDeletesTmpFilesFromMenuAndFromClosing();
    void badDatabaseAndCoordinatesKeepTheWindowWorking();
    void italianAndDmsCoordinatesComputeAndBadOnesSayWhy();
    void datumChoiceConvertsTheSiteAndIsKept();
    void hooksAreCalledAtTheirMoments();
};

void Form1Test::startUpInAFreshFolderWritesItsFilesAndSelectsTheDefaults()
{
    WindowRun run;
    // The database has to be in the folder before the start-up, which fills the lists of
    // municipalities, provinces and regions from it.
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());

    QCOMPARE(run.form().windowTitle(), u"Velmaro - v. 1.00.31 del 29/06/2013 - by Corvanti"_s);
    QCOMPARE(run.folder.read(u"Version.txt"_s), QByteArray("1.00.31 del 29/06/2013\r\n"));
    QCOMPARE(run.folder.read(u"Uso.dat"_s), kNineZeros);
    QVERIFY(QFileInfo(run.folder.workPath(u"temp"_s)).isDir());
    QVERIFY(QFileInfo(run.folder.path(u"Modelli/Excel"_s)).isDir());
    QCOMPARE(run.dialogs.count(), 0);
    QCOMPARE(run.launcher.count(), 0);

    // These three defaults lead to the first results below: a reference period of 50 years and an
    // exceedance probability of 10% give a return period of -50 / ln(1 - 0.10) = 474.6, shown as
    // 475.
    QCOMPARE(run.combo(1)->currentText(), u"50"_s);
    QCOMPARE(run.combo(2)->currentText(), u"II"_s);
    QCOMPARE(run.combo(3)->currentText(), u"SLV"_s);
    // The site is (0, 0), far from every grid point: only the design situation is shown.
    QCOMPARE(results(run),
             (QStringList{u"50"_s, u"10%"_s, u"475"_s, {}, {}, {}, {}, {}, {}, {}, {}}));
    QVERIFY(run.form().findChild<QRadioButton*>(u"Option1"_s)->isChecked());
    QCOMPARE(run.items(4), velmaro::test_support::fixtureMunicipalityTexts());
    // The list is filled but nothing is chosen, so the editable box stays empty.
    QCOMPARE(run.combo(4)->currentText(), QString());
    QCOMPARE(run.items(5), (QStringList{u"Cagliari"_s, u"Chieti"_s, u"L'Aquila"_s, u"Roma"_s}));
    QCOMPARE(run.items(6), (QStringList{u"Abruzzo"_s, u"Lazio"_s, u"Sardegna"_s}));

    // No pictures in this folder: the panels have none and nothing is reported.
    QVERIFY(!panel(run, u"Timer"_s)->hasPicture());
    QVERIFY(!panel(run, u"Download"_s)->hasPicture());
    QCOMPARE(panel(run, u"Uso"_s)->text(), u"Uso"_s);
    // Until the first tick the panel shows only its caption. The tick then shows the stored number
    // of uses, still 0 because the current run is counted when it ends.
    run.form().tick();
    QCOMPARE(panel(run, u"Uso"_s)->text(), u"Uso: 0"_s);
    QCOMPARE(panel(run, u"Timer"_s)->text(), u"0h 0m 0s"_s);
}

void Form1Test::controlsCarryTheirNamesCaptionsAndLook()
{
    WindowRun run;
    QVERIFY(run.folder.makeFolder(u"Modelli/Excel"_s)); // existing folders are no failure
    // The pictures are written as files before the start-up, which is when the panels pick them
    // up. The test of the fresh folder covers the case without them.
    QVERIFY(velmaro::window::timerPicture().save(run.folder.path(u"Timer.bmp"_s), "BMP"));
    QVERIFY(velmaro::window::internetPicture().save(run.folder.path(u"Internet.bmp"_s), "BMP"));
    QVERIFY(run.startUp());
    QCOMPARE(run.dialogs.count(), 0);
    QVERIFY(panel(run, u"Timer"_s)->hasPicture());
    QVERIFY(panel(run, u"Download"_s)->hasPicture());

    velmaro::window::Form1& form = run.form();
    form.show();
    // The sizes below are settled only once the window is really shown, so measuring waits for the
    // exposure.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // 6960 x 12495 twips at the screen's resolution, status bar included, on a screen that holds
    // it (wider only where the captions' font needs it); the window can be resized all the same.
    const double dpiX = form.logicalDpiX();
    const double dpiY = form.logicalDpiY();
    // A twip is 1/1440 inch. At 96 dpi the design width is 6960 * 96 / 1440 = 464 pixels, and the
    // larger of that and the content's minimum width is expected.
    QCOMPARE(form.centralWidget()->width(),
             std::max(static_cast<int>(std::lround(6960 * dpiX / 1440)),
                      form.findChild<QWidget*>(u"Client"_s)->minimumSizeHint().width()));
    // The client area and the status bar are rounded separately and then added, as they are two
    // widgets. At 96 dpi this is 808 + 25 = 833 pixels; rounding the sum instead could differ by
    // one pixel at other resolutions.
    QCOMPARE(form.centralWidget()->height() + form.statusBar()->height(),
             static_cast<int>(std::lround(12120 * dpiY / 1440))
                 + static_cast<int>(std::lround(375 * dpiY / 1440)));
    // Equal minimum and maximum sizes would mean a window of fixed size.
    QVERIFY(form.minimumSize() != form.maximumSize());

    for (int i = 1; i <= 15; ++i) {
        QLineEdit* box = run.text(i);
        QVERIFY2(box != nullptr, qPrintable(u"Text"_s + QString::number(i)));
        // Text1 and Text2 take the coordinates and can be edited; from Text3 on the boxes only
        // show results.
        const bool locked = i >= 3;
        QCOMPARE(box->isReadOnly(), locked);
        if (locked) {
            QCOMPARE(box->palette().color(QPalette::Base), QColor(224, 224, 224));
            QCOMPARE(box->cursor().shape(), Qt::ArrowCursor);
        }
        // Text14 and Text15 hold names, the province and the region, and are aligned left. The
        // other boxes hold numbers or codes and are aligned right.
        const Qt::Alignment side = (i == 14 || i == 15) ? Qt::AlignLeft : Qt::AlignRight;
        // The alignment is a set of flags, so the test masks out the horizontal side and ignores
        // any vertical flag.
        QVERIFY2(box->alignment() & side, qPrintable(box->objectName()));
    }
    QCOMPARE(run.text(1)->toolTip(), u"Angolo sessadecimale"_s);
    QCOMPARE(run.text(2)->toolTip(), u"Angolo sessadecimale"_s);
    QCOMPARE(run.items(1), (QStringList{u"10"_s, u"50"_s, u"100"_s}));
    // The first entry ends with a blank. The blank is part of the text, and code that picks this
    // class has to pass it too.
    QCOMPARE(run.items(2), (QStringList{u"I "_s, u"II"_s, u"III"_s, u"IV"_s}));
    QCOMPARE(run.items(3), (QStringList{u"SLO"_s, u"SLD"_s, u"SLV"_s, u"SLC"_s}));
    QVERIFY(run.combo(4)->isEditable());
    QVERIFY(!run.combo(5)->isEditable() && !run.combo(6)->isEditable());

    struct Named
    {
        QString name;
        QString caption;
    };
    const Named frames[] = {{u"Frame5"_s, u"Ricerca per comune"_s},
                            {u"Frame7"_s, u"Ricerca con filtro"_s},
                            {u"Frame1"_s, u"Coordinate geografiche sito (sessadecimali)"_s},
                            {u"Frame3"_s, u"Parametri vari"_s},
                            {u"Frame2"_s, u"Sito più vicino"_s},
                            {u"Frame4"_s, u"Parametri spettrali interpolati"_s},
                            {u"Frame6"_s, u"Altri valori"_s}};
    for (const Named& frame : frames) {
        // Controls are found by object name, so renaming one breaks this lookup even if its
        // caption is unchanged. The null check comes before the title is read.
        auto* box = form.findChild<QGroupBox*>(frame.name);
        QVERIFY2(box != nullptr, qPrintable(frame.name));
        QCOMPARE(box->title(), frame.caption);
    }
    const Named options[] = {
        {u"Option1"_s, u"nessuno"_s}, {u"Option2"_s, u"provincia"_s}, {u"Option3"_s, u"regione"_s}};
    for (const Named& option : options) {
        QCOMPARE(form.findChild<QRadioButton*>(option.name)->text(), option.caption);
    }
    QCOMPARE(form.findChild<QPushButton*>(u"Command1"_s)->text(), u"Esporta in Excel"_s);
    const Named actions[] = {{u"Menù_Esci"_s, u"Esci"_s},
                             {u"Menù_ControllaAggiornamenti"_s, u"Controlla aggiornamenti"_s}};
    for (const Named& action : actions) {
        QCOMPARE(form.findChild<QAction*>(action.name)->text(), action.caption);
    }
    // The captions with their mnemonics underlined.
    QCOMPARE(form.findChild<QMenu*>(u"Menù_File"_s)->title(), u"&File"_s);
    QCOMPARE(form.findChild<QMenu*>(u"Menù_Help"_s)->title(), u"&?"_s);

    // The maps take the room a larger window has to spare.
    auto* picture1 = form.findChild<QWidget*>(u"Picture1"_s);
    auto* picture2 = form.findChild<QWidget*>(u"Picture2"_s);
    // Both sizes are copied before the resize, because the widgets themselves change with the
    // window.
    const QSize before1 = picture1->size();
    const QSize before2 = picture2->size();
    form.resize(form.size() + QSize(200, 200));
    // The layout is redone in the event loop after the resize, so the first comparison is retried.
    // By the time it holds, the rest can be checked directly. The first map has to grow in width
    // and must not lose height, while the second has to grow both ways.
    QTRY_VERIFY(picture2->width() > before2.width());
    QVERIFY(picture1->width() > before1.width() && picture1->height() >= before1.height());
    QVERIFY(picture2->height() > before2.height());
    form.resize(form.size() - QSize(200, 200));

    const Named panels[] = {{u"Uso"_s, u"Uso"_s},
                            {u"Timer"_s, u"Tempo di utilizzo"_s},
                            {u"Download"_s, u"Aggiornamenti via internet"_s}};
    for (const Named& p : panels) {
        QCOMPARE(panel(run, p.name)->toolTip(), p.caption);
    }
    // At 96 dpi the two fixed widths are 80 and 133 pixels. The download panel has only a lower
    // limit, 96 pixels, and may be wider.
    QCOMPARE(panel(run, u"Uso"_s)->width(), static_cast<int>(std::lround(1200 * dpiX / 1440)));
    QCOMPARE(panel(run, u"Timer"_s)->width(), static_cast<int>(std::lround(2000 * dpiX / 1440)));
    QVERIFY(panel(run, u"Download"_s)->width()
            >= static_cast<int>(std::lround(1440 * dpiX / 1440)));
}

// Shows the complete window on two small screens and checks, control by control, that nothing is
// hidden, cut off or reachable only by scrolling.
void Form1Test::everyControlIsInsideTheWindowOnLaptopScreens()
{
    struct Case
    {
        QString screen; // named in the configuration main() gives the offscreen platform
        QSize available;
        double ratio;
    };
    // 1366 x 768 at 100 %, and 1920 x 1080 at 150 %: 1280 x 720 device-independent pixels.
    const Case cases[] = {{u"laptop"_s, QSize(1366, 768), 1.0},
                          {u"laptop150"_s, QSize(1280, 720), 1.5}};
    // Anchored at both ends, so only complete object names match and Qt's unnamed inner widgets
    // are left out. "Datum" and "SiteNote" do not match either, which matters for the count at the
    // end.
    const QRegularExpression named(
        u"^(Text\\d+|Combo\\d|Option\\d|Frame\\d|Picture\\d|Command1|StatusBar1|Uso|Timer|Download|"
        u"FrameStatiLimite|StatiLimite|CopiaValori)$"_s);
    for (const Case& c : cases) {
        QScreen* screen = nullptr;
        for (QScreen* candidate : QGuiApplication::screens()) {
            if (candidate->name() == c.screen) {
                screen = candidate;
            }
        }
        // The screens exist only with the configuration that main() writes. On another platform
        // plugin the lookup finds nothing and the test stops here.
        QVERIFY2(screen != nullptr, qPrintable(c.screen));
        QCOMPARE(screen->availableGeometry().size(), c.available);
        WindowRun run;
        QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
        velmaro::window::Form1& form = run.form();
        // The window is put on the small screen before the start-up and before it is shown, so
        // that its opening size is tested against that screen.
        form.setScreen(screen);
        form.move(screen->availableGeometry().topLeft());
        QVERIFY(run.startUp());
        // A chosen municipality fills the boxes, so the layout is measured with real contents.
        QVERIFY(run.pick(4, u"L'Aquila (AQ)"_s));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.screen(), screen);
        QCOMPARE(form.devicePixelRatioF(), c.ratio);
        // The frame geometry includes the title bar and borders where the platform draws them, so
        // the whole window has to fit and not just its client area.
        QVERIFY(screen->availableGeometry().contains(form.frameGeometry()));

        auto* scroller = form.findChild<QAbstractScrollArea*>(u"ClientScroller"_s);
        QVERIFY(scroller != nullptr);
        // A scroll bar whose maximum is 0 has nowhere to scroll to, which means that the content
        // fits the viewport in that direction.
        QCOMPARE(scroller->verticalScrollBar()->maximum(), 0);
        QCOMPARE(scroller->horizontalScrollBar()->maximum(), 0);
        // All rectangles are in the form's coordinates. Controls sit at different depths of the
        // widget tree, so their positions must be mapped before they can be compared.
        const QRect inside(QPoint(0, 0), form.size());
        const QRect viewport(scroller->viewport()->mapTo(&form, QPoint(0, 0)),
                             scroller->viewport()->size());
        int found = 0;
        for (QWidget* control : form.findChildren<QWidget*>(named)) {
            ++found;
            const QRect place(control->mapTo(&form, QPoint(0, 0)), control->size());
            const QString what = c.screen + u": "_s + control->objectName();
            QVERIFY2(control->isVisibleTo(&form), qPrintable(what));
            QVERIFY2(!place.isEmpty() && inside.contains(place), qPrintable(what));
            // The status bar and its panels are outside the scroller and only have to be inside
            // the window. For the rest, being inside the window is not enough, because the
            // viewport could still clip them.
            if (scroller->isAncestorOf(control)) {
                QVERIFY2(viewport.contains(place), qPrintable(what));
            }
        }
        // 15 boxes, 6 lists, 3 options, 7 frames, 2 maps, the button, the bar and its 3 panels,
        // and the limit states' frame, table and copy button.
        QCOMPARE(found, 41);
        form.hide();
    }
}

// Covers the start-up with an update waiting. The run hands over to Starter only if both files
// have content and Starter can be started; otherwise the window opens normally and the waiting
// file is removed.
void Form1Test::waitingNewVersionIsHandedToStarterOnlyWhenBothFilesArePresent()
{
    struct Case
    {
        const char* label;
        QByteArray newVersion; // empty: an empty file
        bool withStarter;
        QByteArray starter;
        bool handsOver;
        bool starterStarts = true;
    };
    const Case cases[] = {
        {"both present", "MZ new", true, "MZ starter", true},
        {"no Starter.exe", "MZ new", false, {}, false},
        // An empty file counts as absent, for either of the two.
        {"empty newversion.exe", {}, true, "MZ starter", false},
        {"empty Starter.exe", "MZ new", true, {}, false},
        // Ending there would end every later start as well.
        {"Starter.exe cannot be started", "MZ new", true, "MZ starter", false, false},
    };
    // The last value is written ".5" on purpose. A save would write it back as "0.5" and count one
    // more use, so unchanged bytes show that nothing was saved.
    const QByteArray earlierUso = usoFile({"7", "1", "2", "3", "4", "5", "6", "8", ".5"});
    for (const Case& c : cases) {
        WindowRun run;
        // The launcher's answer is set before the start-up, since the hand-over is attempted
        // there.
        run.launcher.setSucceeds(c.starterStarts);
        QVERIFY(run.folder.write(u"newversion.exe"_s, c.newVersion));
        if (c.withStarter) {
            QVERIFY(run.folder.write(u"Starter.exe"_s, c.starter));
        }
        QVERIFY(run.folder.write(u"Uso.dat"_s, earlierUso));
        // A temporary file left in the folder shows whether the shut-down's clean-up took place.
        QVERIFY(run.folder.write(u"a.tmp"_s, "x"));

        const bool shown = run.startUp();
        QVERIFY2(shown == !c.handsOver, c.label);
        // After a hand-over the file must still be there for Starter to install. In the other
        // cases it is gone after the start-up, including the one where Starter could not be
        // started.
        QVERIFY2(run.folder.exists(u"newversion.exe"_s) == c.handsOver, c.label);
        QVERIFY2(run.folder.exists(u"Starter.exe"_s) == c.withStarter, c.label);
        // A failed start is an attempt too, so the launcher counts 1 for the last case although no
        // hand-over follows. The condition reads as (handsOver or not starterStarts) ? 1 : 0.
        QCOMPARE(run.launcher.count(), c.handsOver || !c.starterStarts ? 1 : 0);
        if (c.handsOver) {
            // The folder is passed with the platform's own separators and joined to the product's
            // name by a vertical bar, both in one argument.
            const QString folder = QDir::toNativeSeparators(run.folder.programFolder());
            QCOMPARE(run.launcher.starts().front().program,
                     QDir(run.folder.programFolder()).filePath(u"Starter.exe"_s));
            // Starter waits for this process to end before it replaces the executable.
            QCOMPARE(run.launcher.starts().front().arguments,
                     (QStringList{u"--wait-for-process="_s
                                      + QString::number(QCoreApplication::applicationPid()),
                                  folder + u"|Velmaro"_s}));
            QVERIFY(run.form().hasEnded());
            QVERIFY(!run.form().isVisible());
            QCOMPARE(run.runEnds, 1);
            // The hand-over shut-down leaves the statistics exactly as they were.
            QCOMPARE(run.folder.read(u"Uso.dat"_s), earlierUso);
            // No version file means that the hand-over is decided before the start-up writes its
            // own files. The temporary file is deleted all the same.
            QVERIFY(!run.folder.exists(u"Version.txt"_s));
            QVERIFY(!run.folder.exists(u"a.tmp"_s));
            QCOMPARE(run.hooks.checks, 0);
        } else {
            QVERIFY2(run.folder.exists(u"Version.txt"_s), c.label);
            QCOMPARE(run.runEnds, 0);
        }
    }
}

// After Starter could not put the new version in place, product and Starter must not start each
// other for ever: the product runs as installed and says so once.
void Form1Test::failedHandOverRunsNormallyKeepsTheNewVersionAndSaysSoOnce()
{
    // Each turn starts in a new folder, and the marker's content stands for the stage reached:
    // "failed" has not been reported yet, "told" has.
    for (int start = 1; start <= 2; ++start) {
        WindowRun run;
        QVERIFY(run.folder.write(u"newversion.exe"_s, "MZ new"));
        QVERIFY(run.folder.write(u"Starter.exe"_s, "MZ starter"));
        QVERIFY(run.folder.write(u"newversion.failed"_s,
                                 start == 1 ? QByteArray("failed\n") : QByteArray("told\n")));
        QVERIFY(run.startUp());
        // Both files for a hand-over are present and have content, so it is the marker alone that
        // prevents it. The new version stays in place.
        QCOMPARE(run.launcher.count(), 0);
        QCOMPARE(run.folder.read(u"newversion.exe"_s), QByteArray("MZ new"));
        QCOMPARE(run.dialogs.count(), start == 1 ? 1 : 0);
        if (start == 1) {
            QCOMPARE(run.dialogs.messages().front().title, u"Aggiornamento"_s);
            QCOMPARE(run.dialogs.messages().front().text,
                     u"Non è stato possibile installare la nuova versione del programma: si "
                     u"continua con la versione attuale."_s);
        }
        // Reporting the failure turns "failed" into "told", and a start that finds "told" leaves
        // it. That is how the message appears only once.
        QCOMPARE(run.folder.read(u"newversion.failed"_s), QByteArray("told\n"));
    }
    // Without the new version the marker has nothing more to say.
    WindowRun run;
    QVERIFY(run.folder.write(u"newversion.failed"_s, "told\n"));
    QVERIFY(run.startUp());
    QVERIFY(!run.folder.exists(u"newversion.failed"_s));
}

void Form1Test::unwritableProgramFolderShowsTheMessageAndWritesNothing()
{
    WindowRun run;
    // A folder where "Version.txt" should be: the file cannot be created.
    QVERIFY(run.folder.makeFolder(u"Version.txt"_s));
    // A false result means that the window must not be shown. The one dialog is the whole report
    // to the user.
    QVERIFY(!run.startUp());
    QCOMPARE(run.dialogs.count(), 1);
    const velmaro::test_support::FakeDialogs::Message& message = run.dialogs.messages().front();
    QCOMPARE(message.title, u"Errore"_s);
    QCOMPARE(message.text, kFolderMessage);
    QVERIFY(message.icon == velmaro::common::gui::Dialogs::Icon::Question);
    QVERIFY(message.buttons == velmaro::common::gui::Dialogs::Buttons::Ok);
    // The start-up stops at the first file it cannot create, so neither the usage file nor the
    // folder of the models follows.
    QVERIFY(!run.folder.exists(u"Uso.dat"_s));
    QVERIFY(!QFileInfo::exists(run.folder.path(u"Modelli"_s)));
    QCOMPARE(run.runEnds, 1);
    QCOMPARE(run.hooks.checks, 0);
    // Nothing of the window acts any more, closing it included.
    run.form().close();
    QVERIFY(!run.folder.exists(u"Uso.dat"_s));
    // The run had already ended, so closing the window does not report a second end and still
    // writes no statistics.
    QCOMPARE(run.runEnds, 1);
}

void Form1Test::typingALatitudeKeyByKeyComputesAfterEveryKey()
{
    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());
    std::vector<float> latitudes;
    // Added after the start-up, so the list holds only the computations caused by typing.
    run.form().addCalcolaListener(
        [&] { latitudes.push_back(run.form().siteResult().SiteLatitude); });
    run.type(2, u"45.1"_s);
    // The box reads "4", "45", "45." and "45.1" in turn. The trailing point leaves the value at
    // 45, which is why that number appears twice.
    const std::vector<float> expected{radians(4), radians(45), radians(45), radians(45.1)};
    QCOMPARE(latitudes, expected);
    QCOMPARE(run.textOf(2), u"45.1"_s);
}

void Form1Test::keysThatLeaveTheTextAsItWasKeepTheRegion()
{
    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());
    QVERIFY(run.pick(4, u"Cagliari (CA)"_s));
    QCOMPARE(run.textOf(15), u"Sardegna"_s);
    int runs = 0;
    run.form().addCalcolaListener([&] { ++runs; });
    // Neither key changes a text, yet both start a computation. What must not happen is that the
    // computation takes the site for a newly typed one and clears its province and region.
    QTest::keyClick(run.text(1), Qt::Key_Left);
    QTest::keyClick(run.text(2), Qt::Key_Shift);
    QCOMPARE(runs, 2);
    QCOMPARE(run.textOf(14), u"Cagliari"_s);
    QCOMPARE(run.textOf(15), u"Sardegna"_s);
    // Text10 is still filled, because the region that gives Sardinia its values was kept.
    QVERIFY(!run.textOf(10).isEmpty());
}

void Form1Test::altKeysOpenTheMenusWithoutTypingIntoTheBoxes()
{
    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());
    // Mnemonics reach the menus only from an active window, so showing it is not enough.
    QVERIFY(run.showActive());
    run.type(2, u"42.36"_s);
    run.type(1, u"13.38"_s);
    const QStringList before = results(run);
    QVERIFY(!run.textOf(10).isEmpty());

    struct Case
    {
        QString menu;
        Qt::Key key;
    };
    const Case cases[] = {{u"Menù_File"_s, Qt::Key_F}, {u"Menù_Help"_s, Qt::Key_Question}};
    for (const Case& c : cases) {
        auto* menu = run.form().findChild<QMenu*>(c.menu);
        run.text(2)->setFocus();
        // The key goes to the coordinate box with Alt held down, as when a user works there. The
        // menu has to open and the character must not end up in the text.
        QTest::keyClick(run.text(2), c.key, Qt::AltModifier);
        QTRY_VERIFY2(menu->isVisible(), qPrintable(c.menu));
        // An open menu would take the keys of the next turn, so it is closed before the boxes are
        // compared.
        menu->close();
        QCOMPARE(run.textOf(2), u"42.36"_s);
        QCOMPARE(results(run), before);
    }
}

void Form1Test::menusAndListsKeepTheWindowsFontWhateverTheApplicationSets()
{
    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());
    run.form().show();
    auto* file = run.form().findChild<QMenu*>(u"Menù_File"_s);
    // Collects the family and size that are really used for the form, both menus, two list views
    // and a box. QFontInfo is asked because a QFont holds only what was requested.
    const auto fonts = [&] {
        QStringList seen;
        for (const QWidget* widget : std::initializer_list<const QWidget*>{
                 &run.form(), file, run.form().findChild<QMenu*>(u"Menù_Help"_s),
                 run.combo(5)->view(), run.combo(4)->view(), run.text(2)}) {
            const QFontInfo info(widget->font());
            seen.append(info.family() + u" "_s + QString::number(info.pointSizeF()));
        }
        return seen;
    };
    const QStringList before = fonts();
    // The popups are drawn as the window is.
    QCOMPARE(QFontInfo(file->font()).pointSizeF(), QFontInfo(run.form().font()).pointSizeF());
    QCOMPARE(QFontInfo(run.combo(5)->view()->font()).pointSizeF(),
             QFontInfo(run.text(14)->font()).pointSizeF());

    const QFont application = QApplication::font();
    QFont larger(u"DejaVu Serif"_s);
    larger.setPointSizeF(application.pointSizeF() * 1.5);
    // One font is set for all widgets and one for the class QMenu, since a font set for a class
    // takes precedence over the general one.
    QApplication::setFont(larger);
    QApplication::setFont(larger, "QMenu");
    // Delivers the font changes before the second reading, so that a widget that follows them is
    // caught.
    QCoreApplication::processEvents();
    const QStringList after = fonts();
    // The application's fonts are restored before the comparison. A failing QCOMPARE returns at
    // once and would leave the larger font to the tests that follow.
    QApplication::setFont(application);
    QApplication::setFont(application, "QMenu");
    QCOMPARE(after, before);
}

// A municipality in Sardinia gets its values from the region and not from the grid. The test makes
// sure that the region does not survive a change of the coordinates, by comparing with a window
// that never had it.
void Form1Test::typedSiteAfterASardinianMunicipalityGetsItsOwnValues()
{
    // The same site typed into a window that never saw Sardinia.
    WindowRun plain;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(plain.folder));
    QVERIFY(plain.startUp());
    plain.type(2, u"42.36"_s);
    plain.type(1, u"13.38"_s);
    const QStringList expected = results(plain);
    QVERIFY(!expected.at(7).isEmpty()); // Text10: within 100 km of the grid

    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());
    QVERIFY(run.pick(4, u"Cagliari (CA)"_s));
    // Far from the grid, Sardinia gets its fixed values: no nearest point, parameters shown.
    QCOMPARE(run.textOf(6), QString());
    QVERIFY(!run.textOf(10).isEmpty());

    // Typing a site far from the grid must not keep the Sardinian values.
    run.text(2)->selectAll();
    run.type(2, u"50"_s);
    // The province, the region and the parameter go together: with the region cleared and no grid
    // point near, there is nothing left to show.
    QCOMPARE(run.textOf(14), QString());
    QCOMPARE(run.textOf(15), QString());
    QCOMPARE(run.textOf(10), QString());

    run.text(2)->selectAll();
    run.type(2, u"42.36"_s);
    run.text(1)->selectAll();
    run.type(1, u"13.38"_s);
    // The whole list is compared, so a leftover in any box from Text3 to Text13 would show.
    QCOMPARE(results(run), expected);

    // Retyping the same character over a selection leaves the text and the region as they were.
    QVERIFY(run.pick(4, u"Cagliari (CA)"_s));
    // Selects only the last character, which the next line types again. The text ends up
    // identical, and it is the text that decides, not the key.
    run.text(2)->setSelection(static_cast<int>(run.textOf(2).size()) - 1, 1);
    run.type(2, run.textOf(2).right(1));
    QCOMPARE(run.textOf(15), u"Sardegna"_s);

    // A text put in without a key (pasted with the mouse) counts at the next computation too.
    run.text(2)->setText(u"50"_s);
    QVERIFY(run.pick(3, u"SLC"_s));
    QCOMPARE(run.textOf(15), QString());
    QCOMPARE(run.textOf(10), QString());
}

void Form1Test::filtersNarrowTheMunicipalityList()
{
    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());
    auto* option1 = run.form().findChild<QRadioButton*>(u"Option1"_s);
    auto* option2 = run.form().findChild<QRadioButton*>(u"Option2"_s);
    auto* option3 = run.form().findChild<QRadioButton*>(u"Option3"_s);
    const QStringList all = velmaro::test_support::fixtureMunicipalityTexts();

    // "provincia" without a province chosen lists everything.
    QTest::mouseClick(option2, Qt::LeftButton);
    QVERIFY(option2->isChecked());
    QCOMPARE(run.items(4), all);

    QVERIFY(run.pick(4, u"L'Aquila (AQ)"_s));
    const QString latitude = run.textOf(2);
    // Choosing a province switches the filter to "provincia" by itself, without a click on the
    // option.
    QVERIFY(run.pick(5, u"L'Aquila"_s));
    QVERIFY(option2->isChecked());
    // The list ignores case when it sorts: "aielli" would come after the capitals in a plain
    // comparison of characters.
    QCOMPARE(run.items(4), (QStringList{u"aielli (AQ)"_s, u"Avezzano (AQ)"_s, u"L'Aquila (AQ)"_s}));
    // A refill empties the typed text of Combo4 and leaves the boxes.
    QCOMPARE(run.combo(4)->currentText(), QString());
    QCOMPARE(run.textOf(2), latitude);
    QCOMPARE(run.textOf(14), u"L'Aquila"_s);
    QCOMPARE(run.textOf(15), u"Abruzzo"_s);

    // The region takes the municipalities of both its provinces.
    QVERIFY(run.pick(6, u"Abruzzo"_s));
    QVERIFY(option3->isChecked());
    QCOMPARE(run.items(4), (QStringList{u"aielli (AQ)"_s, u"Avezzano (AQ)"_s, u"Chieti (CH)"_s,
                                        u"L'Aquila (AQ)"_s}));

    QTest::mouseClick(option1, Qt::LeftButton);
    QCOMPARE(run.items(4), all);
    // Switching the filter off keeps the chosen province in its list.
    QCOMPARE(run.combo(5)->currentText(), u"L'Aquila"_s);

    // The remembered province applies again, so the three municipalities of L'Aquila come back
    // without a new choice.
    QTest::mouseClick(option2, Qt::LeftButton);
    QCOMPARE(run.items(4).size(), 3);
}

void Form1Test::choosingAMunicipalityFillsTheBoxesAndComputes()
{
    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());
    int runs = 0;
    // Counts the computations from here on. The test follows the number from 1 to 5, so an action
    // that computes twice or not at all is noticed.
    run.form().addCalcolaListener([&] { ++runs; });
    velmaro::window::SiteState published;
    // The form is both sender and context, so the connection ends with it. The state is copied for
    // the comparison below.
    QObject::connect(&run.form(), &velmaro::window::Form1::siteComputed, &run.form(),
                     [&](const velmaro::window::SiteState& state) { published = state; });

    QVERIFY(run.pick(4, u"L'Aquila (AQ)"_s));
    // Four boxes are filled by one choice, but the computation runs once.
    QCOMPARE(runs, 1);
    // The stored texts, not reformatted.
    QCOMPARE(run.textOf(2), u"42.3498"_s);
    QCOMPARE(run.textOf(1), u"13.3995"_s);
    QCOMPARE(run.textOf(14), u"L'Aquila"_s);
    QCOMPARE(run.textOf(15), u"Abruzzo"_s);
    QVERIFY(!run.textOf(6).isEmpty());
    QVERIFY(!run.textOf(10).isEmpty());
    QCOMPARE(run.form().lastOutput().agMs2, run.textOf(10).toStdString());
    // The published state holds what the controls show, by meaning.
    const struct
    {
        const std::string& published;
        QString shown;
    } fields[] = {{published.input.longitudeText, run.textOf(1)},
                  {published.input.latitudeText, run.textOf(2)},
                  {published.input.regionText, run.textOf(15)},
                  {published.input.nominalLife, run.combo(1)->currentText()},
                  {published.input.useClass, run.combo(2)->currentText()},
                  {published.input.limitState, run.combo(3)->currentText()},
                  {published.province, run.textOf(14)},
                  {published.municipality, run.combo(4)->currentText()},
                  {published.output.returnPeriod, run.textOf(5)},
                  {published.output.nearestCode, run.textOf(6)},
                  {published.output.agG, run.textOf(13)}};
    for (const auto& field : fields) {
        QCOMPARE(QString::fromStdString(field.published), field.shown);
    }

    // Stored empty coordinates empty the boxes; the site is then (0, 0).
    QVERIFY(run.pick(4, u"Senzadati (RM)"_s));
    QCOMPARE(runs, 2);
    QCOMPARE(run.textOf(2), QString());
    QCOMPARE(run.textOf(1), QString());
    QCOMPARE(run.textOf(14), u"Roma"_s);
    QCOMPARE(run.textOf(15), u"Lazio"_s);
    QCOMPARE(run.textOf(6), QString());

    // A typed text that names no municipality clears province and region and still computes.
    QVERIFY(run.pick(4, u"Roma (RM)"_s));
    // Puts in a text that is not in the list and then emits the signal by hand, as setting the
    // text alone does not emit it.
    run.combo(4)->setEditText(u"Nowhere"_s);
    emit run.combo(4)->activated(run.combo(4)->currentIndex());
    QCOMPARE(runs, 4);
    // The coordinates of the earlier choice stay, while the province and region, which described
    // the municipality, go.
    QCOMPARE(run.textOf(2), u"41.8931"_s);
    QCOMPARE(run.textOf(14), QString());
    QCOMPARE(run.textOf(15), QString());

    // A design list picked by the user computes too.
    QVERIFY(run.pick(2, u"IV"_s));
    QCOMPARE(runs, 5);
    // With the nominal life still at 50 years, class IV doubles the reference period from 50 to
    // 100.
    QCOMPARE(run.textOf(3), u"100"_s);
}

// Typing in this box is a search and not a choice. The test types a site first and then checks
// that only Enter on a highlighted entry or a click replaces it.
void Form1Test::typingInTheMunicipalityBoxListsMatchesAndPicksNothing()
{
    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());
    QVERIFY(run.showActive());
    run.type(2, u"42.36"_s);
    run.type(1, u"13.38"_s);
    const QStringList typedSite = results(run);
    auto* search = run.form().findChild<velmaro::window::SearchPopup*>();
    QVERIFY(search != nullptr);
    // While the popup is open it receives the keys, so most of the keys below are sent to the list
    // and not to the edit.
    auto* list = qobject_cast<QAbstractItemView*>(search->popup());
    QLineEdit* edit = run.combo(4)->lineEdit();
    // The coordinates, the empty province and the whole list of results together show that nothing
    // was picked.
    const auto siteIsUnchanged = [&] {
        return run.textOf(2) == u"42.36"_s && run.textOf(1) == u"13.38"_s
               && run.textOf(14).isEmpty() && results(run) == typedSite;
    };

    // Typing lists the matches; Enter with no entry highlighted, Tab and leaving the box pick
    // nothing, not even a text that equals an entry.
    edit->setFocus();
    QTest::keyClicks(edit, u"AQUILA"_s);
    QTRY_VERIFY(list->isVisible());
    // The match ignores case and may lie inside the name: "AQUILA" finds "L'Aquila (AQ)".
    QCOMPARE(search->shown(), QStringList{u"L'Aquila (AQ)"_s});
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(siteIsUnchanged());
    edit->clear();
    QTest::keyClicks(edit, u"Roma (RM)"_s);
    QCOMPARE(search->shown(), QStringList{u"Roma (RM)"_s});
    QTest::keyClick(list, Qt::Key_Tab);
    QTest::keyClick(edit, Qt::Key_Return);
    // Leaving the box is simulated by its signal, so the test does not depend on where the focus
    // goes.
    emit edit->editingFinished();
    QVERIFY(siteIsUnchanged());
    // The text stays although it equals an entry; the site still comes from the typed coordinates.
    QCOMPARE(run.combo(4)->currentText(), u"Roma (RM)"_s);

    // Enter on the highlighted entry picks it.
    edit->clear();
    QTest::keyClicks(edit, u"a"_s);
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(search->shown().first(), u"aielli (AQ)"_s); // the start of a name before "Avezzano"
    // Down highlights the first entry, and only then does Enter have something to pick.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(run.textOf(2), u"42.0810"_s);
    QCOMPARE(run.textOf(14), u"L'Aquila"_s);
    QCOMPARE(run.combo(4)->currentText(), u"aielli (AQ)"_s);

    // A click picks too.
    edit->clear();
    QTest::keyClicks(edit, u"ROMA"_s);
    QTRY_VERIFY(list->isVisible());
    const QModelIndex roma = list->model()->index(0, 0);
    // An item view receives its mouse events on the viewport, and the rectangle of an entry is
    // given in the viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(roma).center());
    QCOMPARE(run.textOf(2), u"41.8931"_s);
    QCOMPARE(run.textOf(15), u"Lazio"_s);

    // Once the coordinates are no longer the municipality's, the box is emptied.
    run.text(1)->selectAll();
    // The first key already makes the longitude differ from the stored one, so the name above
    // would no longer describe the site.
    run.type(1, u"12.6"_s);
    QCOMPARE(run.combo(4)->currentText(), QString());
    QCOMPARE(run.textOf(15), QString());
}

// Compares the table with a second engine built by the test on the same database. The window
// computes the chosen limit state for its boxes and four for the table, and all of them must agree
// with separate computations.
void Form1Test::limitStatesTableEqualsFourComputationsAndMarksTheChosenOne()
{
    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());
    auto* table = run.form().findChild<velmaro::window::LimitStatesTable*>(u"StatiLimite"_s);
    QVERIFY(table != nullptr);
    QCOMPARE(table->parentWidget()->objectName(), u"FrameStatiLimite"_s);
    const std::filesystem::path database = run.folder.path(u"Database.mdb"_s).toStdU16String();
    // The engine refers to the grid's data for the same database file, so both are built from one
    // path.
    const velmaro::engine::HazardGrid grid = velmaro::engine::loadHazardGrid(database);
    velmaro::engine::SiteComputer engine(grid, database);

    struct Case
    {
        const char* why;
        QString municipality, nominalLife, useClass, limitState;
    };
    const Case cases[] = {
        {"the default design situation", u"L'Aquila (AQ)"_s, u"50"_s, u"II"_s, u"SLV"_s},
        {"another limit state is marked", u"L'Aquila (AQ)"_s, u"50"_s, u"II"_s, u"SLO"_s},
        {"VN and CU change all four", u"L'Aquila (AQ)"_s, u"100"_s, u"IV"_s, u"SLC"_s},
        {"another site", u"Roma (RM)"_s, u"10"_s, u"I "_s, u"SLD"_s},
    };
    for (const Case& c : cases) {
        // The choices are made in this order and stop at the first that fails. The table is read
        // only after the last one.
        QVERIFY2(run.pick(4, c.municipality) && run.pick(1, c.nominalLife)
                     && run.pick(2, c.useClass) && run.pick(3, c.limitState),
                 c.why);
        // The position in the list of limit states is also the row of the table.
        const int chosen = run.combo(3)->currentIndex();
        QCOMPARE(table->highlightedRow(), chosen);
        for (int row = 0; row < 4; ++row) {
            // The input is read from the boxes, including the region, so the engine gets the same
            // texts as the window. The row selects the limit state, whatever the user chose.
            const velmaro::engine::SiteOutput expected = engine.Calcola(
                {.longitudeText = run.textOf(1).toStdString(),
                 .latitudeText = run.textOf(2).toStdString(),
                 .regionText = run.textOf(15).toStdString(),
                 .nominalLife = c.nominalLife.toStdString(),
                 .useClass = c.useClass.toStdString(),
                 .limitState = velmaro::engine::kLimitStates[static_cast<std::size_t>(row)]});
            // The pointers follow the columns of the table: probability, return period, ag in g,
            // F0 and Tc*. A column that is moved has to be moved here too.
            const std::string* cells[] = {&expected.exceedanceProbability, &expected.returnPeriod,
                                          &expected.agG, &expected.f0, &expected.tcStar};
            for (int column = 0; column < 5; ++column) {
                QVERIFY2(
                    table->item(row, column)->text() == QString::fromStdString(*cells[column]),
                    qPrintable(QString::fromLatin1(c.why) + u" row "_s + QString::number(row)));
            }
            // Bold type marks the chosen row, and the comparison also fails if another row is
            // bold.
            QCOMPARE(table->item(row, 0)->font().bold(), row == chosen);
        }
        // The marked row is what the boxes show.
        const QStringList marked{run.textOf(4), run.textOf(5), run.textOf(13), run.textOf(11),
                                 run.textOf(12)};
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(table->item(chosen, column)->text(), marked.at(column));
        }
    }
}

void Form1Test::copiaValoriPutsTheValuesWithTheLocalesDecimalMark()
{
    // A default-constructed QLocale is the current default, kept here for the end of the test. The
    // Italian one is set before the window is built.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());
    QVERIFY(run.showActive());
    QVERIFY(run.pick(4, u"L'Aquila (AQ)"_s));
    auto* table = run.form().findChild<velmaro::window::LimitStatesTable*>(u"StatiLimite"_s);
    // The cells keep the point, while the copied text has the locale's comma, so the expected text
    // is derived by replacing it.
    const auto cell = [&](int row, int column) {
        return table->item(row, column)->text().replace(u'.', u',');
    };
    // Values are separated by tabs and rows by line feeds, so the text falls into cells when
    // pasted into a spreadsheet. An empty line separates the description of the site from the
    // table.
    QString expected = u"Sito\tL'Aquila (AQ)\n"
                       u"Provincia\tL'Aquila\n"
                       u"Regione\tAbruzzo\n"
                       u"Latitudine [DEG]\t42,3498\n"
                       u"Longitudine [DEG]\t13,3995\n"
                       u"Datum\tED50 (reticolo)\n"
                       u"Vita nominale VN [anni]\t50\n"
                       u"Classe d'uso\tII\n"
                       u"Periodo di riferimento VR [anni]\t50\n"
                       u"Stato limite scelto\tSLV\n"
                       u"\n"
                       u"Stato limite\tPVR\tTR [anni]\tag [g]\tF0\tTc* [s]\n"_s;
    const QString states[] = {u"SLO"_s, u"SLD"_s, u"SLV"_s, u"SLC"_s};
    for (int row = 0; row < 4; ++row) {
        QStringList cells{states[row]};
        for (int column = 0; column < 5; ++column) {
            cells.append(cell(row, column));
        }
        // The last row ends with a line feed as well.
        expected += cells.join(u'\t') + u'\n';
    }
    // Makes sure that the comparison means something: without a decimal number in the table a
    // wrong decimal mark would go unnoticed.
    QVERIFY(cell(2, 2).contains(u',')); // ag [g] of SLV: a decimal number with a comma

    // The clipboard belongs to the whole application, so it is emptied before each copy; an older
    // text could otherwise pass for the new one.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(run.form().findChild<QPushButton*>(u"CopiaValori"_s), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);

    // Ctrl+C copies the values too, unless a text box takes it for its own selection.
    QGuiApplication::clipboard()->clear();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    run.text(2)->setFocus();
    run.text(2)->selectAll();
    QTest::keyClick(run.text(2), Qt::Key_C, Qt::ControlModifier);
    // A text box copies its selection as it stands, with the point and without the table.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"42.3498"_s);
    QLocale::setDefault(before);
}

void Form1Test::pointCoordinatesFollowTheUsersDecimalMark()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());
    QVERIFY(run.pick(4, u"L'Aquila (AQ)"_s));
    // These are the engine's own texts, read from the last output and not from the boxes.
    const QString longitude = QString::fromStdString(run.form().lastOutput().nearestLongitude);
    const QString latitude = QString::fromStdString(run.form().lastOutput().nearestLatitude);
    // The boxes were filled while the Italian locale was in force, so it can be reset here, ahead
    // of the comparisons that may leave the test.
    QLocale::setDefault(before);
    // The engine keeps "." so the coincident-site test never depends on the locale.
    QVERIFY(longitude.contains(u'.'));
    QCOMPARE(run.textOf(7), QString(longitude).replace(u'.', u','));
    QCOMPARE(run.textOf(8), QString(latitude).replace(u'.', u','));
    // Text read through controlText is what the box shows, with the comma, and not the engine's
    // text.
    QCOMPARE(run.form().controlText(u"Text8"_s), run.textOf(8));
}

// Entering a box from elsewhere in the window selects its text, so that typing replaces it. The
// reason carried by the focus event decides, and the two cases that merely come back to the box
// leave the cursor alone.
void Form1Test::enteringACoordinateBoxSelectsItsText()
{
    WindowRun run;
    QVERIFY(run.startUp());
    struct Case
    {
        const char* label;
        Qt::FocusReason reason;
        bool selects;
    };
    const Case cases[] = {
        {"Tab", Qt::TabFocusReason, true},
        {"Shift+Tab", Qt::BacktabFocusReason, true},
        {"mouse", Qt::MouseFocusReason, true},
        {"shortcut", Qt::ShortcutFocusReason, true},
        // Back from the box's own context menu: a paste there must go where the cursor is.
        {"context menu closed", Qt::PopupFocusReason, false},
        // Back from another window: the box was never left inside this one.
        {"window activated", Qt::ActiveWindowFocusReason, false},
    };
    for (const Case& c : cases) {
        for (const int number : {1, 2}) {
            QLineEdit* box = run.text(number);
            box->setText(u"42.35"_s);
            // Places the cursor in the middle and drops any selection left from the case before.
            box->setCursorPosition(2);
            // The event is built and sent directly, because the reason is what is being tested and
            // real focus changes depend on the window system.
            QFocusEvent focusIn(QEvent::FocusIn, c.reason);
            QApplication::sendEvent(box, &focusIn);
            QVERIFY2(box->selectedText() == (c.selects ? u"42.35"_s : QString()), c.label);
            // A selection that starts at 0 covers the whole text; -1 is Qt's value for no
            // selection.
            QVERIFY2(box->selectionStart() == (c.selects ? 0 : -1), c.label);
        }
    }
}

// The blocks each have their own folder and a clock that the test moves by hand, so the seconds
// are exact and the test does not wait.
void Form1Test::usageStatisticsFollowTheClockAcrossMidnight()
{
    {
        // No file: nine zeros at start-up, then one use of 90 seconds.
        WindowRun run;
        QVERIFY(run.startUp());
        QCOMPARE(run.folder.read(u"Uso.dat"_s), kNineZeros);
        run.folder.clock().advance(90);
        run.form().close();
        QCOMPARE(run.folder.read(u"Uso.dat"_s),
                 usoFile({"1", "0", "1", "30", "0", "0", "0", "0", "0"}));
    }
    {
        // 2h 59m 50s stored; the panel shows the running total, the save adds 15 s.
        WindowRun run;
        // 2h 59m 50s plus 5, 9 and 1 seconds is 3h 0m 5s, which carries over from seconds to
        // minutes and from minutes to hours. The panel shows the stored 4 uses, and the save
        // writes 5. The last value goes in as ".5" and comes out as "0.5".
        QVERIFY(run.folder.write(u"Uso.dat"_s,
                                 usoFile({"4", "2", "59", "50", "1", "2", "3", "5", ".5"})));
        QVERIFY(run.startUp());
        QCOMPARE(panel(run, u"Uso"_s)->text(), u"Uso"_s);
        run.folder.clock().advance(5);
        run.form().tick();
        QCOMPARE(panel(run, u"Uso"_s)->text(), u"Uso: 4"_s);
        QCOMPARE(panel(run, u"Timer"_s)->text(), u"2h 59m 55s"_s);
        run.folder.clock().advance(9);
        run.form().tick();
        QCOMPARE(panel(run, u"Timer"_s)->text(), u"3h 0m 4s"_s);
        run.folder.clock().advance(1);
        // Ends the run by a direct call instead of closing the window; the save is the same.
        run.form().Chiudi();
        QCOMPARE(run.folder.read(u"Uso.dat"_s),
                 usoFile({"5", "3", "0", "5", "1", "2", "3", "5", "0.5"}));
    }
    {
        // Started at 23:59:50, shown at 00:00:10: 20 seconds.
        WindowRun run;
        // The clock counts seconds since midnight and falls from 86390 to 10. The plain difference
        // is -86380, and a day of 86400 seconds has to be added to get the 20 that are expected.
        run.folder.clock().setTimeOfDay(23, 59, 50);
        QVERIFY(run.startUp());
        run.folder.clock().advance(20);
        QCOMPARE(run.folder.clock().secondsSinceMidnight(), 10.0);
        run.form().tick();
        QCOMPARE(panel(run, u"Timer"_s)->text(), u"0h 0m 20s"_s);
        run.form().Chiudi();
        QCOMPARE(run.folder.read(u"Uso.dat"_s),
                 usoFile({"1", "0", "0", "20", "0", "0", "0", "0", "0"}));
    }
    {
        // "Uso.dat" that cannot be replaced at the end (a folder now stands there): the run
        // ends all the same and nothing short is left behind.
        WindowRun run;
        QVERIFY(run.startUp());
        // The file made at the start-up is swapped for a folder of the same name, so the save at
        // the end cannot replace it.
        QVERIFY(QFile::remove(run.folder.path(u"Uso.dat"_s)));
        QVERIFY(run.folder.makeFolder(u"Uso.dat"_s));
        QVERIFY(run.folder.write(u"a.tmp"_s, "x"));
        run.form().Chiudi();
        QVERIFY(run.form().hasEnded());
        QVERIFY(!run.folder.exists(u"a.tmp"_s));
        QVERIFY(QFileInfo(run.folder.path(u"Uso.dat"_s)).isDir());
        // Only the folder itself may carry this name. A partly written file beside it would show
        // up in the filtered list.
        QCOMPARE(run.folder.entries().filter(u"Uso"_s), QStringList{u"Uso.dat"_s});
    }
    {
        // The live update's downloads counted in memory are saved with the run.
        WindowRun run;
        // Set before the start-up, because the first update check is called there. The additions
        // go straight into the statistics that the window saves at the end.
        run.hooks.onCheck = [](velmaro::window::UpdateContext& window) {
            window.usageStats().DownloadedFiles += 2;
            window.usageStats().DownloadedMegabytes += 1.25F;
        };
        QVERIFY(run.startUp());
        run.form().Chiudi();
        // The clock did not move, so the time stays zero and just the use and the downloads are
        // counted. 1.25 has an exact binary form and is written without rounding digits.
        QCOMPARE(run.folder.read(u"Uso.dat"_s),
                 usoFile({"1", "0", "0", "0", "0", "0", "0", "2", "1.25"}));
    }
}

void Form1Test::damagedUsageFileIsResetAtStartUp()
{
    struct Case
    {
        const char* label;
        QByteArray content;
    };
    // One value too few, one that is not a number, a file far too large for nine values, and none
    // at all. In each case the whole file is reset, and no valid value is kept from it.
    const Case cases[] = {
        {"eight values", usoFile({"1", "2", "3", "4", "5", "6", "7", "8"})},
        {"letters", usoFile({"1", "2", "x3", "4", "5", "6", "7", "8", "9"})},
        {"ten megabytes of digits", QByteArray(10'000'000, '7')},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        WindowRun run;
        QVERIFY(run.folder.write(u"Uso.dat"_s, c.content));
        QVERIFY2(run.startUp(), c.label);
        QVERIFY2(run.folder.read(u"Uso.dat"_s) == kNineZeros, c.label);
        // The panel must show the reset values too, so the damage has not reached the statistics
        // in memory.
        run.form().tick();
        QCOMPARE(panel(run, u"Uso"_s)->text(), u"Uso: 0"_s);
    }
}

void Form1Test::chiudiSavesOnceAndDeletesTmpFilesFromMenuAndFromClosing()
{
    for (const bool fromMenu : {true, false}) {
        WindowRun run;
        QVERIFY(run.startUp());
        run.form().show();
        // Only files directly in the program folder whose extension is exactly .tmp, in any case,
        // are deleted. "data.tmpx" has a longer extension and "sub/c.tmp" lies in a subfolder, so
        // both stay.
        for (const QString& name : {u"a.tmp"_s, u"b.TMP"_s, u"data.tmpx"_s, u"sub/c.tmp"_s}) {
            QVERIFY(run.folder.write(name, "x"));
        }
        if (fromMenu) {
            run.form().findChild<QAction*>(u"Menù_Esci"_s)->trigger();
        }
        // Closing after the menu item must not save a second time.
        run.form().close();
        QVERIFY(run.form().hasEnded());
        QCOMPARE(run.runEnds, 1);
        // One use proves a single save, as a second one would have counted the run again.
        QCOMPARE(run.folder.read(u"Uso.dat"_s),
                 usoFile({"1", "0", "0", "0", "0", "0", "0", "0", "0"}));
        QVERIFY(!run.folder.exists(u"a.tmp"_s));
        QVERIFY(!run.folder.exists(u"b.TMP"_s));
        QVERIFY(run.folder.exists(u"data.tmpx"_s));
        QVERIFY(run.folder.exists(u"sub/c.tmp"_s));
        // After the end no handler acts: the timer and the boxes stay as they were.
        run.form().tick();
        QCOMPARE(panel(run, u"Uso"_s)->text(), u"Uso"_s);
    }
}

void Form1Test::badDatabaseAndCoordinatesKeepTheWindowWorking()
{
    QByteArray truncated;
    {
        velmaro::test_support::TestProgramFolder source;
        QVERIFY(velmaro::test_support::writeFixtureDatabase(source));
        truncated = source.read(u"Database.mdb"_s);
        // The first third of a real database passes as one at its start but lacks most of its
        // contents, unlike the block of equal bytes in the last case.
        truncated.truncate(truncated.size() / 3);
    }
    struct Case
    {
        const char* label = nullptr;
        // No value means that no file is written, while an empty array writes an empty file.
        std::optional<QByteArray> database;
    };
    const Case cases[] = {
        {"missing", std::nullopt},
        {"empty", QByteArray()},
        {"truncated", truncated},
        {"garbage", QByteArray(4096, '\x5a')},
    };
    for (const Case& c : cases) {
        WindowRun run;
        if (c.database) {
            QVERIFY(run.folder.write(u"Database.mdb"_s, *c.database));
        }
        QVERIFY2(run.startUp(), c.label);
        QVERIFY2(run.items(4).isEmpty() && run.items(5).isEmpty() && run.items(6).isEmpty(),
                 c.label);
        // The return period depends only on the design choices, so it is shown even without a
        // database.
        QCOMPARE(run.textOf(5), u"475"_s);
        run.type(2, u"42.3"_s);
        run.type(1, u"13.4"_s);
        QCOMPARE(run.textOf(6), QString());
        QCOMPARE(run.dialogs.count(), 0);
        // The problem is told in the note line and not in a dialog, so the window stays usable.
        QVERIFY2(noteOf(run).startsWith(u"Database non leggibile: "_s), qPrintable(noteOf(run)));
    }

    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());
    int runs = 0;
    run.form().addCalcolaListener([&] { ++runs; });
    // Letters, a sign alone, a number beyond the range of double, a very long one and one with two
    // points.
    const QString typed[] = {u"abc"_s, u"-"_s, u"1e400"_s, QString(200, u'9'), u"42.35.1"_s};
    for (const QString& text : typed) {
        run.text(2)->selectAll();
        run.type(2, text);
        // The typed text stays as it is; the window reports a bad coordinate but does not correct
        // or shorten it.
        QCOMPARE(run.textOf(2), text);
        QCOMPARE(run.textOf(5), u"475"_s);
        QVERIFY(noteOf(run).startsWith(u"Coordinata non valida: "_s));
    }
    // Each key computes. The five texts have 3 + 1 + 5 + 200 + 7 = 216 characters, most of them
    // from the long number.
    QVERIFY(runs > 200);
}

void Form1Test::datumChoiceConvertsTheSiteAndIsKept()
{
    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());
    auto* datum = run.form().findChild<QComboBox*>(u"Datum"_s);
    QVERIFY(datum != nullptr);
    QCOMPARE(datum->currentText(), u"ED50 (reticolo)"_s);
    run.type(2, u"42.354"_s);
    run.type(1, u"13.392"_s);
    const QStringList ed50 = results(run);
    QCOMPARE(datum->toolTip(), u"ED50 (reticolo)"_s);

    datum->setCurrentIndex(1);
    // Setting the index from code does not emit activated, which stands for a choice by the user,
    // so the signal is emitted by hand.
    emit datum->activated(1);
    QCOMPARE(datum->currentText(), u"WGS84 (GPS, mappe web)"_s);
    // The converted site, to six decimals as cs2cs gives it for EPSG:1133.
    QCOMPARE(datum->toolTip(), u"WGS84 (GPS, mappe web), in ED50: 42.354973, 13.392913"_s);
    // The boxes hold the same coordinates as before, but they now mean a point about a thousandth
    // of a degree away in the grid's datum.
    QVERIFY(results(run).at(6) != ed50.at(6)); // Text9: the distance changed
    // Read from the settings file itself, which shows that the choice was written and not just
    // remembered by the window.
    QCOMPARE(QSettings(run.folder.settingsFile(), QSettings::IniFormat).value(u"site/datum"_s),
             u"WGS84"_s);

    // A municipality's stored WGS84 coordinates stay as stored in the boxes and are converted.
    QVERIFY(run.pick(4, u"L'Aquila (AQ)"_s));
    // The conversion shows only in the tool tip and in the results, so the boxes keep the text
    // that the user or the database gave.
    QCOMPARE(run.textOf(2), u"42.3498"_s);
    QVERIFY(datum->toolTip().startsWith(u"WGS84 (GPS, mappe web), in ED50: 42.35"_s));

    // The next start takes the kept choice.
    WindowRun next;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(next.folder));
    // This window has a folder of its own, so the stored choice is written into it before the
    // start-up reads it.
    next.folder.setSetting(u"site/datum"_s, u"WGS84"_s);
    QVERIFY(next.startUp());
    QCOMPARE(next.form().findChild<QComboBox*>(u"Datum"_s)->currentIndex(), 1);
}

void Form1Test::italianAndDmsCoordinatesComputeAndBadOnesSayWhy()
{
    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    QVERIFY(run.startUp());
    // Before any site there is nothing wrong, only something to do.
    const QString noSite =
        u"Nessun sito: scegliere un comune o digitare latitudine e longitudine"_s;
    QCOMPARE(noteOf(run), noSite);
    // Types the latitude first and then the longitude. Computations in between see the new
    // latitude with the old longitude, so results and note count only after both.
    const auto typeSite = [&run](const QString& latitude, const QString& longitude) {
        run.text(2)->selectAll();
        run.type(2, latitude);
        run.text(1)->selectAll();
        run.type(1, longitude);
    };
    typeSite(u"42.354"_s, u"13.392"_s);
    const QStringList expected = results(run);
    QVERIFY(!expected.at(7).isEmpty()); // Text10
    QCOMPARE(noteOf(run), QString());
    // Kept so that the redraw caused by the typing error can be told from the earlier ones.
    const int draws = run.hooks.draws;

    typeSite(u"42,354"_s, u"13,392"_s);
    QCOMPARE(results(run), expected);
    QCOMPARE(noteOf(run), QString());
    // 42 + 21/60 + 14.4/3600 = 42.354 and 13 + 23/60 + 31.2/3600 = 13.392, the decimal site above.
    // Signs and blanks both separate the parts, and a letter may name the direction.
    typeSite(u"42°21'14.4\""_s, u"13 23 31.2 E"_s);
    QCOMPARE(results(run), expected);

    // A typo empties every box of the site and the maps, and says why.
    typeSite(u"abc"_s, u"13,392"_s);
    // Text3 to Text5 are left out because they depend on the design choices and not on the site.
    for (const int box : {6, 7, 8, 9, 10, 11, 12, 13}) {
        QCOMPARE(run.textOf(box), QString());
    }
    QCOMPARE(run.form().siteResult().Nearest[1], std::int16_t{0});
    QVERIFY(run.hooks.draws > draws); // the maps were redrawn without the site
    // The 36 characters end with the name of the faulty coordinate. The longitude beside it is
    // valid, so the message has to name the latitude.
    QCOMPARE(noteOf(run).left(36), u"Coordinata non valida: la latitudine"_s);

    typeSite(u"48.14"_s, u"11.58"_s); // Munich
    // The coordinates are valid here, so the note speaks of the distance to the grid and not of a
    // bad coordinate.
    QCOMPARE(noteOf(run), u"Nessun nodo del reticolo entro 100 km: il sito è fuori dal "
                          u"territorio coperto"_s);
    // Both values are out of range, and the note starts with the latitude.
    typeSite(u"95"_s, u"-200"_s);
    QVERIFY(noteOf(run).startsWith(u"Coordinata non valida: la latitudine va da -90° a 90°"_s));
    run.text(2)->setText(QString(10000, u'4')); // pasted, then any key computes
    // A single null character is a text that is not empty, so it must be refused like any other
    // and not be taken for an empty box.
    run.text(1)->setText(QString(1, QChar(0)));
    // Shift changes no text but triggers a computation, which is how the texts set from code are
    // evaluated.
    QTest::keyClick(run.text(1), Qt::Key_Shift);
    QVERIFY(noteOf(run).startsWith(u"Coordinata non valida: "_s));
    QCOMPARE(run.textOf(10), QString());
    // One box emptied is a missing coordinate; both emptied is no site again.
    run.text(2)->setText(QString());
    QTest::keyClick(run.text(2), Qt::Key_Shift);
    QVERIFY(noteOf(run).startsWith(u"Coordinata non valida: "_s));
    run.text(1)->setText(QString());
    QTest::keyClick(run.text(1), Qt::Key_Shift);
    QCOMPARE(noteOf(run), noSite);
}

void Form1Test::hooksAreCalledAtTheirMoments()
{
    WindowRun run;
    QVERIFY(velmaro::test_support::writeFixtureDatabase(run.folder));
    // The form is built at the first call of form(), so up to here no hook has been attached.
    QCOMPARE(run.hooks.attached, 0);
    run.form();
    QCOMPARE(run.hooks.attached, 1);
    QVERIFY(run.startUp());
    // Once after the grid is loaded; the default site (0, 0) is too far to draw.
    QCOMPARE(run.hooks.draws, 1);
    // The start-up itself asks for one update check. Counts further down build on it.
    QCOMPARE(run.hooks.checks, 1);
    QVERIFY(run.pick(4, u"L'Aquila (AQ)"_s));
    QCOMPARE(run.hooks.draws, 2);

    // The export selects each limit state, reading what each computation leaves.
    QStringList seen;
    // Selecting a limit state computes at once, so the state can be read on the next line without
    // returning to the event loop.
    run.hooks.onExport = [&](velmaro::window::SiteWindow& window) {
        for (const QString& state : {u"SLO"_s, u"SLD"_s, u"SLV"_s, u"SLC"_s}) {
            window.selectLimitState(state);
            seen.append(QString::fromStdString(window.siteState().output.returnPeriod));
        }
        // The export leaves the window as it found it, which the checks of Combo3 after the click
        // rely on.
        window.selectLimitState(u"SLV"_s);
    };
    QTest::mouseClick(run.form().findChild<QPushButton*>(u"Command1"_s), Qt::LeftButton);
    QCOMPARE(run.hooks.exports, 1);
    QCOMPARE(seen, (QStringList{u"30"_s, u"50"_s, u"475"_s, u"975"_s}));
    QCOMPARE(run.combo(3)->currentText(), u"SLV"_s);
    QCOMPARE(run.form().controlText(u"Combo3"_s), u"SLV"_s);
    QCOMPARE(run.form().controlText(u"Text15"_s), u"Abruzzo"_s);
    // A name without a control gives an empty text and no failure.
    QCOMPARE(run.form().controlText(u"Text16"_s), QString());

    // The menu item of the update check writes its panel text first.
    QString panelText;
    // Replaces the hook's action to capture the panel text at the moment of the call, before a
    // real check could change it.
    run.hooks.onCheck = [&](velmaro::window::UpdateContext& window) {
        panelText = window.downloadPanelText();
    };
    run.form().findChild<QAction*>(u"Menù_ControllaAggiornamenti"_s)->trigger();
    QCOMPARE(run.hooks.checks, 2);
    QCOMPARE(panelText, u"controlla aggiornamenti..."_s);

    QAction* extra = run.form().addMenuItem(u"Menù_Help"_s, u"Spettri"_s);
    QVERIFY(extra != nullptr);
    QVERIFY(run.form().findChild<QMenu*>(u"Menù_Help"_s)->actions().contains(extra));
    // An unknown menu yields null and creates nothing.
    QVERIFY(run.form().addMenuItem(u"Menù_Altro"_s, u"x"_s) == nullptr);
    // Items added to "File" come before "Esci", which stays last behind one separator.
    QAction* first = run.form().addMenuItem(u"Menù_File"_s, u"Spettri di risposta"_s);
    QAction* second = run.form().addMenuItem(u"Menù_File"_s, u"Altro"_s);
    const QList<QAction*> file = run.form().findChild<QMenu*>(u"Menù_File"_s)->actions();
    // The two added items, one separator and "Esci". A separator per added item would make it
    // five.
    QCOMPARE(file.size(), 4);
    QCOMPARE(file.at(0), first);
    QCOMPARE(file.at(1), second);
    QVERIFY(file.at(2)->isSeparator());
    QCOMPARE(file.at(3)->objectName(), u"Menù_Esci"_s);
    QCOMPARE(first->text(), u"Spettri di risposta"_s);

    // The hand-over to Downloader ends the run without saving.
    const QByteArray before = run.folder.read(u"Uso.dat"_s);
    // The action ends the run from inside the hook call, so the window has to cope with being
    // ended while its own menu handler is still running.
    run.hooks.onCheck = [](velmaro::window::UpdateContext& window) {
        window.endWithoutShutDown();
    };
    run.form().findChild<QAction*>(u"Menù_ControllaAggiornamenti"_s)->trigger();
    QVERIFY(run.form().hasEnded());
    QCOMPARE(run.runEnds, 1);
    // Closing after the end must neither save nor report the end again, so the usage file keeps
    // its bytes.
    run.form().close();
    QCOMPARE(run.folder.read(u"Uso.dat"_s), before);
}

int main(int argc, char** argv)
{
    // Offscreen screens: a large one where the window opens at its design size, a 1366 x 768
    // laptop at 100 % and a 1920 x 1080 laptop at 150 %.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Holds the configuration file and deletes it when main() returns. It is declared before the
    // application, so it outlives it.
    QTemporaryDir screens;
    // Another platform named by the caller is respected, but the tests that look for the laptop
    // screens by name then find none.
    if (platform.isEmpty() || platform == "offscreen") {
        const QString config = screens.filePath(u"screens.json"_s);
        QFile file(config);
        // The screens lie side by side: the second starts at 1920 and the third at 1920 + 1366 =
        // 3286. Sizes are in device-independent pixels, so 1280 x 720 at a ratio of 1.5 stands for
        // 1920 x 1080.
        if (!file.open(QIODevice::WriteOnly) || file.write(R"({"screens": [
                {"name": "large", "x": 0, "y": 0, "width": 1920, "height": 1200, "dpr": 1},
                {"name": "laptop", "x": 1920, "y": 0, "width": 1366, "height": 768, "dpr": 1},
                {"name": "laptop150", "x": 3286, "y": 0, "width": 1280, "height": 720,
                 "dpr": 1.5}]})") < 0) {
            // Without the screens the tests would measure the wrong sizes, so the program stops
            // before it runs one.
            return 2;
        }
        // Closing flushes the text to disk before the platform plugin reads it. The variable has
        // to be set ahead of the QApplication, which loads the plugin.
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    }
    QApplication app(argc, argv);
    Form1Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "Form1Test.moc"
