// The map widgets on the offscreen platform: alone, and in the real main window over a small
// real database, where a click on a map types the site.
#include "tests/support/db/FixtureDatabase.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/qt/FakeDialogs.h"
#include "tests/support/qt/FakeProcessLauncher.h"
#include "tests/velmaro/maps/RealData.h"
#include "velmaro/maps/MapScene.h"
#include "velmaro/maps/widgets/AboutItem.h"
#include "velmaro/maps/widgets/MapPicture.h"
#include "velmaro/maps/widgets/MapWidgetsPane.h"
#include "velmaro/window/Form1.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <sstream>

#include "tools/cli/Commands.h"

using namespace Qt::StringLiterals;
using velmaro::maps::MapView;
using velmaro::maps::widgets::MapPicture;
using velmaro::maps::widgets::MapWidgetsPane;

namespace {

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGrey = 0xFFC0C0C0;

// Six grid points around L'Aquila and a few municipalities, one of them far away.
velmaro::test_support::FixtureData fixture()
{
    velmaro::test_support::FixtureData data;
    const auto values = velmaro::test_support::risingValues(2.6, 2.4, 0.3);
    int id = 1000;
    for (const char* lat : {"42.30", "42.35", "42.40"}) {
        for (const char* lon : {"13.35", "13.40"}) {
            data.grid.push_back({++id, lon, lat, values});
        }
    }
    data.regions = {{"Abruzzo"}, {"Sardegna"}};
    data.provinces = {{"L'Aquila", "AQ", 1}, {"Cagliari", "CA", 2}};
    data.municipalities = {{"L'Aquila", "42.3498", "13.3995", 1},
                           {"Paganica", "42.3590", "13.4720", 1},
                           {"Cagliari", "39.2238", "9.1217", 2}};
    return data;
}

// The main window with the map pane over the fixture, started up.
struct WindowWithMaps
{
    velmaro::test_support::TestProgramFolder folder;
    velmaro::test_support::FakeDialogs dialogs;
    velmaro::test_support::FakeProcessLauncher launcher;
    MapWidgetsPane pane;
    std::unique_ptr<velmaro::window::Form1> form;
    bool started = false;

    // Over a database built elsewhere, copied into the program folder as it is.
    explicit WindowWithMaps(const std::filesystem::path& database)
    {
        if (QFile::copy(QString::fromStdU16String(database.u16string()),
                        folder.path(u"Database.mdb"_s))) {
            startWindow();
        }
    }

    explicit WindowWithMaps(const velmaro::test_support::FixtureData& data = fixture())
    {
        const auto db = velmaro::test_support::buildFixtureDatabase(
            std::filesystem::path(folder.root().toStdU16String()) / "fixture", data);
        // A stretch of coast across the local map, so the window and the command draw it.
        if (!db
            || !velmaro::test_support::runSql(
                db.value(), "CREATE TABLE \"Tabella costa\" (\"ID\" INTEGER, \"Anello\" INTEGER, "
                            "\"Longitudine\" REAL, \"Latitudine\" REAL);"
                            "INSERT INTO \"Tabella costa\" VALUES (1, 1, 13.30, 42.28), "
                            "(2, 1, 13.38, 42.33), (3, 1, 13.45, 42.41);")
            || !QFile::copy(QString::fromStdU16String(db.value().u16string()),
                            folder.path(u"Database.mdb"_s))) {
            return;
        }
        startWindow();
    }
    void startWindow()
    {
        velmaro::window::Form1Parts parts;
        parts.programFolder = folder.programFolder();
        parts.workFolder = folder.workPath(u"temp"_s);
        parts.dialogs = &dialogs;
        parts.processLauncher = &launcher;
        parts.clock = &folder.clock();
        parts.maps = &pane;
        form = std::make_unique<velmaro::window::Form1>(parts);
        started = form->startUp();
        form->show();
    }
    ~WindowWithMaps()
    {
        if (form) {
            form->Chiudi();
        }
    }
    // Picks the municipality `listText` in Combo4 as a click does; false when it is not listed.
    bool choose(const QString& listText) const
    {
        auto* combo4 = form->findChild<QComboBox*>(u"Combo4"_s);
        const int index = combo4->findText(listText);
        if (index < 0) {
            return false;
        }
        combo4->setCurrentIndex(index);
        emit combo4->activated(index);
        return true;
    }
    QString text(int n) const { return form->findChild<QLineEdit*>(u"Text%1"_s.arg(n))->text(); }
    QLineEdit* box(int n) const { return form->findChild<QLineEdit*>(u"Text%1"_s.arg(n)); }
};

// The logical pixel where a position is drawn in a map shown with `view` at `dpi`.
QPoint pixelOf(const MapView& view, double latDeg, double lonDeg, double dpi)
{
    const auto at = velmaro::maps::positionTwips(view, lonDeg, latDeg);
    return QPoint(static_cast<int>(std::floor(at->x * dpi / 1440.0)),
                  static_cast<int>(std::floor(at->y * dpi / 1440.0)));
}

QRgb logicalPixel(const QImage& image, QPoint p)
{
    const double ratio = image.devicePixelRatio();
    return image.pixel(static_cast<int>(p.x() * ratio), static_cast<int>(p.y() * ratio));
}

bool isWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != 0xFFFFFFFF) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

class MapWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    void clickAndToolTipGiveTheDegreesUnderThePointer();
    void aPictureWithoutMapIgnoresClicksAndToolTips();
    void mapsShowTheGridAtStartUpAndTheSiteAfterAChoice();
    void clickingAMapTypesTheSiteAndComputesIt();
    void picturesFollowTheScreensPixelRatioAndDpi();
    void aPictureMadeForAnotherScreenOrFontAsksToBeRedrawn();
    void theCommandDrawsTheMapsTheWindowShows();
    void aRedrawForANewFontRepeatsTheLastDrawing();
    void theAboutBoxNamesTheCoastlinesSourceAndLicence();
    void draggingTheSiteEndsAsTypingTheReleasePoint();
    void theWheelZoomsTheLocalMapAroundThePointerUntilReset();
    void theMapsFollowTheirAreasWhenTheWindowIsResized();
    void islandSitesShowTheirGroupAndOutline();
};

void MapWidgetsTest::clickAndToolTipGiveTheDegreesUnderThePointer()
{
    MapView view{18.5F, 6.6F, 47.1F, 36.6F, 0.0F, 0, 0};
    velmaro::maps::fitToArea(view, 3015, 3135);
    MapPicture picture;
    picture.resize(201, 209);
    QImage image(201, 209, QImage::Format_RGB32);
    image.fill(Qt::white);
    picture.setPicture(image, view, 96.0);
    picture.show();

    const QPoint roma = pixelOf(view, 41.8931, 12.4828, 96.0);
    QSignalSpy clicked(&picture, &MapPicture::positionClicked);
    QTest::mouseClick(&picture, Qt::LeftButton, Qt::NoModifier, roma);
    QCOMPARE(clicked.count(), 1);
    // Within one pixel (15 twips) of the clicked place.
    const double tolerance = 15.0 * view.DegPerTwip;
    QVERIFY(std::abs(clicked.at(0).at(0).toDouble() - 41.8931) <= tolerance);
    QVERIFY(std::abs(clicked.at(0).at(1).toDouble() - 12.4828) <= tolerance);

    QTest::mouseClick(&picture, Qt::RightButton, Qt::NoModifier, roma);
    QCOMPARE(clicked.count(), 1);

    // A press whose release never arrives (a message box took the pointer) ends at the next
    // move without the button, so the local map is not held for ever.
    QSignalSpy finished(&picture, &MapPicture::dragFinished);
    QSignalSpy dragged(&picture, &MapPicture::positionDragged);
    QTest::mousePress(&picture, Qt::LeftButton, Qt::NoModifier, roma);
    QVERIFY(picture.isDragging());
    QMouseEvent moved(QEvent::MouseMove, QPointF(roma + QPoint(3, 3)),
                      picture.mapToGlobal(QPointF(roma + QPoint(3, 3))), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&picture, &moved);
    QVERIFY(!picture.isDragging());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dragged.count(), 0);
    QTest::mouseRelease(&picture, Qt::LeftButton, Qt::NoModifier, roma);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(clicked.count(), 2);

    const auto geo = picture.geoAt(roma);
    const QString expected = u"Latitudine %1 - Longitudine %2"_s.arg(
        QString::fromStdString(velmaro::maps::coordinateText(geo->latDeg)),
        QString::fromStdString(velmaro::maps::coordinateText(geo->lonDeg)));
    QHelpEvent help(QEvent::ToolTip, roma, picture.mapToGlobal(roma));
    QApplication::sendEvent(&picture, &help);
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 2000);
    QCOMPARE(QToolTip::text(), expected);
    QVERIFY(expected.startsWith(u"Latitudine 41."_s));
    QToolTip::hideText();
}

void MapWidgetsTest::aPictureWithoutMapIgnoresClicksAndToolTips()
{
    MapPicture picture;
    picture.resize(449, 257);
    picture.setPicture(QImage(), std::nullopt, 96.0);
    picture.show();
    QSignalSpy clicked(&picture, &MapPicture::positionClicked);
    QTest::mouseClick(&picture, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(picture.toolTipAt(QPoint(100, 100)), QString());
    QVERIFY(!picture.geoAt(QPoint(100, 100)));
}

void MapWidgetsTest::mapsShowTheGridAtStartUpAndTheSiteAfterAChoice()
{
    WindowWithMaps w;
    QVERIFY(w.started);
    MapPicture* map1 = w.pane.picture1();
    MapPicture* map2 = w.pane.picture2();
    QVERIFY(map1 != nullptr && map2 != nullptr);
    QCOMPARE(map1->parentWidget()->objectName(), u"Picture1"_s);
    QCOMPARE(map2->parentWidget()->objectName(), u"Picture2"_s);
    QVERIFY(isWhite(map2->picture()));
    int grey = 0;
    const QImage startUp = map1->picture();
    for (int y = 0; y < startUp.height(); ++y) {
        for (int x = 0; x < startUp.width(); ++x) {
            grey += startUp.pixel(x, y) == kGrey ? 1 : 0;
            QVERIFY(startUp.pixel(x, y) != kRed);
        }
    }
    QVERIFY(grey > 6);
    QVERIFY(!map2->geoAt(QPoint(10, 10))); // blank local map

    QVERIFY(w.choose(u"L'Aquila (AQ)"_s));
    QVERIFY(!w.text(6).isEmpty());
    const double dpi = w.pane.picture1()->logicalDpiX();
    const QPoint site = pixelOf(w.pane.view(), 42.3498, 13.3995, dpi); // the local map's view
    QCOMPARE(logicalPixel(map2->picture(), site), kRed);

    // A typo empties the boxes, and the maps drop the site with them.
    w.box(2)->selectAll();
    QTest::keyClicks(w.box(2), u"abc"_s);
    QCOMPARE(w.text(6), QString());
    QVERIFY(isWhite(map2->picture()));
    const QImage afterTypo = map1->picture();
    for (int y = 0; y < afterTypo.height(); ++y) {
        for (int x = 0; x < afterTypo.width(); ++x) {
            QVERIFY(afterTypo.pixel(x, y) != kRed);
        }
    }
}

void MapWidgetsTest::clickingAMapTypesTheSiteAndComputesIt()
{
    WindowWithMaps w;
    QVERIFY(w.started);
    QVERIFY(w.choose(u"Cagliari (CA)"_s));
    QCOMPARE(w.text(14), u"Cagliari"_s);
    QCOMPARE(w.text(15), u"Sardegna"_s);
    QVERIFY(w.text(6).isEmpty()); // far from the fixture's grid

    // Click the whole-grid map on the grid point at 42.35 N, 13.40 E.
    MapPicture* map1 = w.pane.picture1();
    const MapView gridView = w.pane.view(); // the local map is blank: the grid's view
    const double dpi = map1->logicalDpiX();
    const QPoint point = pixelOf(gridView, 42.35, 13.40, dpi);
    const auto expected = map1->geoAt(point);
    QTest::mouseClick(map1, Qt::LeftButton, Qt::NoModifier, point);

    QCOMPARE(w.text(2), QString::fromStdString(velmaro::maps::coordinateText(expected->latDeg)));
    QCOMPARE(w.text(1), QString::fromStdString(velmaro::maps::coordinateText(expected->lonDeg)));
    QVERIFY(w.text(2).contains(u'.'));
    QCOMPARE(w.text(2).section(u'.', 1).size(), 4);
    QCOMPARE(w.text(14), QString()); // as for a typed change
    QCOMPARE(w.text(15), QString());
    QCOMPARE(w.text(6), u"1004"_s);                    // the computation ran: nearest point shown
    QVERIFY(w.pane.picture2()->geoAt(QPoint(10, 10))); // the local map is drawn

    // A click on the local map lands within a pixel of the place clicked.
    MapPicture* map2 = w.pane.picture2();
    const MapView local = w.pane.view();
    const QPoint corner = pixelOf(local, 42.30, 13.35, dpi);
    QTest::mouseClick(map2, Qt::LeftButton, Qt::NoModifier, corner);
    const double tolerance = 1440.0 / dpi * local.DegPerTwip;
    QVERIFY(std::abs(w.text(2).toDouble() - 42.30) <= tolerance + 0.00005);
    QVERIFY(std::abs(w.text(1).toDouble() - 13.35) <= tolerance + 0.00005);
    QCOMPARE(w.text(6), u"1001"_s);

    // Under WGS84 the click types the WGS84 texts of the place clicked, which is where the
    // computation then puts the site: on the grid point, not 100 m beside it.
    auto* datum = w.form->findChild<QComboBox*>(u"Datum"_s);
    QVERIFY(datum != nullptr);
    datum->setCurrentIndex(1);
    emit datum->activated(1);
    const auto clicked = map2->geoAt(corner); // ED50, as the map is drawn
    QVERIFY(clicked.has_value());
    QTest::mouseClick(map2, Qt::LeftButton, Qt::NoModifier, corner);
    QCOMPARE(w.text(6), u"1001"_s);
    QVERIFY(std::abs(w.text(2).toDouble() - clicked->latDeg) > 0.0005); // about 100 m apart
    const double looked =
        double(w.form->siteState().output.site.SiteLatitude) * 180 / 3.14159265358979;
    QVERIFY(std::abs(looked - clicked->latDeg) < 0.0002);
}

void MapWidgetsTest::picturesFollowTheScreensPixelRatioAndDpi()
{
    WindowWithMaps w;
    QVERIFY(w.started);
    MapPicture* map1 = w.pane.picture1();
    const double ratio = map1->devicePixelRatioF();
    const QImage& picture = map1->picture();
    QCOMPARE(picture.devicePixelRatio(), ratio);
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == u"2"_s) {
        QCOMPARE(ratio, 2.0);
    }
    const QSize logical =
        velmaro::maps::MapSurface{double(map1->logicalDpiX()), ratio, {}}.pixelSize(
            velmaro::maps::kPicture1Size);
    QCOMPARE(picture.width(), static_cast<int>(std::ceil(logical.width() * ratio)));
    QCOMPARE(picture.height(), static_cast<int>(std::ceil(logical.height() * ratio)));
    // Shown in full: the drawing area, which the window may make larger, holds the picture.
    QVERIFY(map1->parentWidget()->width() >= logical.width() - 1);
}

void MapWidgetsTest::aPictureMadeForAnotherScreenOrFontAsksToBeRedrawn()
{
    MapPicture picture;
    picture.resize(201, 209);
    picture.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picture));
    QSignalSpy changed(&picture, &MapPicture::surfaceChanged);
    const MapView view{13.4F, 13.35F, 42.4F, 42.3F, 0.0001F, 0, 0};

    QImage matching(201, 209, QImage::Format_RGB32);
    matching.setDevicePixelRatio(picture.devicePixelRatioF());
    picture.setPicture(matching, view, picture.logicalDpiX());
    picture.repaint();
    QCOMPARE(changed.count(), 0);

    QImage other(402, 418, QImage::Format_RGB32);
    other.setDevicePixelRatio(picture.devicePixelRatioF() * 2.0);
    picture.setPicture(other, view, picture.logicalDpiX());
    picture.repaint();
    picture.repaint();
    QCOMPARE(changed.count(), 1); // once per picture

    picture.setPicture(matching, view, picture.logicalDpiX() * 1.5);
    picture.repaint();
    QCOMPARE(changed.count(), 2); // another DPI

    picture.setPicture(matching, view, picture.logicalDpiX());
    QFont font = picture.font();
    font.setPointSizeF(font.pointSizeF() + 3.0);
    picture.setFont(font);
    QCOMPARE(changed.count(), 3); // another font
}

void MapWidgetsTest::theCommandDrawsTheMapsTheWindowShows()
{
    WindowWithMaps w;
    QVERIFY(w.started);
    QVERIFY(w.choose(u"L'Aquila (AQ)"_s));
    QVERIFY(!w.text(6).isEmpty());

    MapPicture* map1 = w.pane.picture1();
    const double ratio = map1->devicePixelRatioF();
    const std::string database = w.folder.path(u"Database.mdb"_s).toStdString();
    // The areas' sizes as the window has laid them out.
    const auto twips = [](velmaro::maps::PictureSize size) {
        return std::to_string(size.widthTwips) + "x" + std::to_string(size.heightTwips);
    };
    const std::pair<std::string, std::string> sizes{twips(w.pane.surface().picture1),
                                                    twips(w.pane.surface().picture2)};
    struct Case
    {
        const char* which;
        const MapPicture* shown;
    };
    for (const Case& c : {Case{"grid", map1}, Case{"local", w.pane.picture2()}}) {
        const QString file = w.folder.workPath(u"%1.png"_s.arg(QLatin1String(c.which)));
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        const int status = velmaro::cli::runCli(
            {"map", "--comune", "L'Aquila (AQ)", "--database", database, "--map", c.which, "--dpi",
             std::to_string(map1->logicalDpiX()), "--scale", std::to_string(ratio), "--grid-size",
             sizes.first, "--local-size", sizes.second, "--out", file.toStdString()},
            in, out, err, w.folder.programFolder().toStdString());
        QVERIFY2(status == velmaro::cli::kExitOk, err.str().c_str());
        QImage written(file);
        QVERIFY(!written.isNull());
        written.setDevicePixelRatio(ratio);
        // Same texts in the same font: every pixel alike.
        QVERIFY2(written.convertToFormat(QImage::Format_RGB32)
                     == c.shown->picture().convertToFormat(QImage::Format_RGB32),
                 c.which);
    }
}

void MapWidgetsTest::aRedrawForANewFontRepeatsTheLastDrawing()
{
    // A grid of one position takes its scale from the view the last drawing left, here the
    // local map's: the redraw must start from the view the shown pictures started from.
    velmaro::test_support::FixtureData data = fixture();
    data.grid.resize(1);
    WindowWithMaps w(data);
    QVERIFY(w.started);
    QVERIFY(w.choose(u"L'Aquila (AQ)"_s));
    QVERIFY(!w.text(6).isEmpty());
    MapPicture* map1 = w.pane.picture1();
    MapPicture* map2 = w.pane.picture2();
    QVERIFY(isWhite(map1->picture())); // no scale yet when the grid map was drawn
    QVERIFY(!isWhite(map2->picture()));
    const QImage grid = map1->picture();
    const QImage local = map2->picture();

    QFont font = map1->font();
    font.setPointSizeF(font.pointSizeF() + 4.0);
    map1->setFont(font);
    map2->setFont(font);
    QTRY_VERIFY_WITH_TIMEOUT(map2->picture() != local, 2000); // drawn again in the new font
    QVERIFY(map1->picture() == grid);
}

void MapWidgetsTest::theAboutBoxNamesTheCoastlinesSourceAndLicence()
{
    WindowWithMaps w;
    QVERIFY(w.started);
    velmaro::maps::widgets::addAboutItem(*w.form);
    auto* help = w.form->findChild<QMenu*>(u"Menù_Help"_s);
    QAction* about = nullptr;
    for (QAction* action : help->actions()) {
        if (action->text() == u"Informazioni su Velmaro"_s) {
            about = action;
        }
    }
    QVERIFY(about != nullptr);
    about->trigger();
    QVERIFY(w.dialogs.wasAsked(u"Informazioni su Velmaro"_s));
    const QString text = w.dialogs.messages().back().text;
    QVERIFY(text.contains(u"1.00.31"_s));
    QVERIFY(text.contains(
        u"Coastlines derived from GSHHG 2.3.7 (Wessel & Smith), LGPL-3.0-or-later"_s));

    // The coast of the program folder's database is drawn: its colour shows in the local map.
    QVERIFY(w.choose(u"L'Aquila (AQ)"_s));
    const QImage local = w.pane.picture2()->picture().convertToFormat(QImage::Format_RGB32);
    bool coastShown = false;
    for (int y = 0; y < local.height() && !coastShown; ++y) {
        for (int x = 0; x < local.width() && !coastShown; ++x) {
            coastShown = local.pixel(x, y) == qRgb(120, 165, 215);
        }
    }
    QVERIFY(coastShown);
}

namespace {

// A move of the pointer with the left button held, as a drag sends it.
void dragTo(QWidget* widget, QPoint position)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(position), widget->mapToGlobal(QPointF(position)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void turnWheel(QWidget* widget, QPoint position, int eighths)
{
    QWheelEvent wheel(QPointF(position), widget->mapToGlobal(QPointF(position)), QPoint(),
                      QPoint(0, eighths), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// Every box the computation writes, for comparing two windows.
QStringList resultTexts(const WindowWithMaps& w)
{
    QStringList texts;
    for (int n = 1; n <= 13; ++n) {
        texts << w.text(n);
    }
    return texts;
}

} // namespace

void MapWidgetsTest::draggingTheSiteEndsAsTypingTheReleasePoint()
{
    WindowWithMaps dragged;
    QVERIFY(dragged.started);
    QVERIFY(dragged.choose(u"L'Aquila (AQ)"_s));
    MapPicture* map2 = dragged.pane.picture2();
    const MapView atPress = *map2->view();
    const double dpi = map2->dotsPerInch();
    const QPoint from = pixelOf(atPress, 42.33, 13.37, dpi);
    const QPoint to = pixelOf(atPress, 42.38, 13.43, dpi);

    QTest::mousePress(map2, Qt::LeftButton, Qt::NoModifier, from);
    QVERIFY(map2->isDragging());
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        dragTo(map2, at);
        // Each move types the site and computes it; the local map holds its view meanwhile.
        const auto expected = velmaro::maps::geoAt(atPress, (at.x() + 0.5) * 1440.0 / dpi,
                                                   (at.y() + 0.5) * 1440.0 / dpi);
        QCOMPARE(dragged.text(2),
                 QString::fromStdString(velmaro::maps::coordinateText(expected->latDeg)));
        QCOMPARE(dragged.text(1),
                 QString::fromStdString(velmaro::maps::coordinateText(expected->lonDeg)));
        QVERIFY(*map2->view() == atPress);
        QVERIFY(!dragged.text(10).isEmpty());
    }
    QTest::mouseRelease(map2, Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY(!map2->isDragging());
    const QStringList afterDrag = resultTexts(dragged);

    // A second window where the release point's texts are typed key by key.
    WindowWithMaps typed;
    QVERIFY(typed.started);
    for (const int n : {2, 1}) {
        typed.box(n)->setFocus();
        typed.box(n)->selectAll();
        QTest::keyClicks(typed.box(n), afterDrag[n - 1]);
    }
    QCOMPARE(resultTexts(typed), afterDrag);
    // Released, the local map is drawn around the site again, as for the typed site.
    QCOMPARE(dragged.pane.view(), typed.pane.view());
    QVERIFY(dragged.pane.picture1()->picture() == typed.pane.picture1()->picture());
    QVERIFY(dragged.pane.picture2()->picture() == typed.pane.picture2()->picture());
}

void MapWidgetsTest::theWheelZoomsTheLocalMapAroundThePointerUntilReset()
{
    WindowWithMaps w;
    QVERIFY(w.started);
    QVERIFY(w.choose(u"L'Aquila (AQ)"_s));
    MapPicture* map2 = w.pane.picture2();
    const MapView standard = *map2->view();
    const QImage standardPicture = map2->picture();
    auto* reset = map2->findChild<QToolButton*>(u"ResetLocalMap"_s);
    QVERIFY(reset != nullptr);
    QVERIFY(reset->isHidden());
    const QPoint pointer(map2->width() / 3, map2->height() / 3);
    const auto under = map2->geoAt(pointer);

    turnWheel(map2, pointer, 120); // one notch away from the user: closer
    const MapView closer = *map2->view();
    QCOMPARE(closer.DegPerTwip, static_cast<float>(standard.DegPerTwip * 0.8));
    const auto stillUnder = map2->geoAt(pointer);
    const double twip = closer.DegPerTwip; // the offsets are whole twips
    QVERIFY(std::abs(stillUnder->latDeg - under->latDeg) <= twip);
    QVERIFY(std::abs(stillUnder->lonDeg - under->lonDeg) <= twip);
    QVERIFY(!reset->isHidden());

    // A click inside the zoomed view moves the site and keeps the zoom.
    QTest::mouseClick(map2, Qt::LeftButton, Qt::NoModifier, pointer);
    QVERIFY(*map2->view() == closer);

    // Far out it stops at four times the standard window.
    for (int notch = 0; notch < 30; ++notch) {
        turnWheel(map2, pointer, -120);
    }
    QVERIFY(map2->view()->DegPerTwip <= standard.DegPerTwip * 4.0F * 1.0001F);
    QVERIFY(map2->view()->DegPerTwip > standard.DegPerTwip * 3.0F);

    // A double click returns to the window around the site the click left.
    QTest::mouseDClick(map2, Qt::LeftButton, Qt::NoModifier, pointer);
    QVERIFY(!w.pane.localZoom());
    QVERIFY(reset->isHidden());
    turnWheel(map2, pointer, 240);
    QVERIFY(w.pane.localZoom());
    reset->click();
    QVERIFY(!w.pane.localZoom());
    QVERIFY(map2->view()->DegPerTwip != closer.DegPerTwip);
}

void MapWidgetsTest::theMapsFollowTheirAreasWhenTheWindowIsResized()
{
    WindowWithMaps w;
    QVERIFY(w.started);
    QVERIFY(w.choose(u"L'Aquila (AQ)"_s));
    MapPicture* map2 = w.pane.picture2();
    const QSize before = map2->parentWidget()->size();
    w.form->resize(w.form->width() + 300, w.form->height() + 200);
    QTRY_VERIFY_WITH_TIMEOUT(map2->parentWidget()->size() != before, 5000);
    const double ratio = map2->devicePixelRatioF();
    for (MapPicture* map : {w.pane.picture1(), map2}) {
        const QSize area = map->parentWidget()->size();
        // The picture is painted for its area's new size: as wide and high, within a pixel.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(map->picture().deviceIndependentSize().width() - area.width()) <= 1.0, 5000);
        QVERIFY(std::abs(map->picture().deviceIndependentSize().height() - area.height()) <= 1.0);
        QCOMPARE(map->picture().devicePixelRatio(), ratio);
    }
    // The site's marker is still where the formulas put it for the new view.
    const MapView shown = *map2->view();
    const velmaro::engine::SiteResult site = w.form->siteState().output.site;
    const QPoint at =
        pixelOf(shown, double(site.SiteLatitude) * 180 / 3.14159265358979,
                double(site.SiteLongitude) * 180 / 3.14159265358979, map2->dotsPerInch());
    QCOMPARE(logicalPixel(map2->picture(), at), kRed);
}

// On the real data: a comune chosen on Lipari and a click on Alicudi on the whole-grid map give
// the two groups of the Aeolian islands; no grid point is shown, the line says whence the
// values come, and the local map draws the island's outline with the site.
void MapWidgetsTest::islandSitesShowTheirGroupAndOutline()
{
    const velmaro::maps::test::RealData* data = velmaro::maps::test::realData();
    if (data == nullptr) {
        QSKIP("no real data");
    }
    WindowWithMaps w(data->database);
    QVERIFY(w.started);
    auto* source = w.form->findChild<QLabel*>(u"ValueSource"_s);
    QVERIFY(source != nullptr);

    QVERIFY(w.choose(u"Lipari (ME)"_s));
    for (const int box : {6, 7, 8, 9}) {
        QCOMPARE(w.text(box), QString());
    }
    QCOMPARE(w.text(13), u"0.220"_s); // SLV, VN 50, class II: group E
    QCOMPARE(source->text(),
             u"Valori costanti per l'isola (NTC 2008, Allegato B, Tabella 2): Lipari, gruppo E"_s);
    QVERIFY(source->isVisible());
    const QImage local = w.pane.picture2()->picture();
    const double dpi = w.pane.picture2()->logicalDpiX();
    const QPoint site = pixelOf(w.pane.view(), 38.4673, 14.9554, dpi);
    QCOMPARE(logicalPixel(local, site), kRed);
    int black = 0;
    int grey = 0;
    for (int y = 0; y < local.height(); ++y) {
        for (int x = 0; x < local.width(); ++x) {
            black += local.pixel(x, y) == 0xFF000000 ? 1 : 0;
            grey += local.pixel(x, y) == kGrey ? 1 : 0;
        }
    }
    QVERIFY(black > 100); // the outline and the caption
    QVERIFY(grey < 30);   // no grid point: a cross alone is 32 grey pixels (text may touch a few)

    // A click on Alicudi: a pixel of the whole-grid map is larger than the island, so the click
    // comes as the map reports it, in degrees (the pixels' degrees are tested above).
    emit w.pane.picture1()->positionClicked(38.5452, 14.3498);
    QCOMPARE(w.text(2), u"38.5452"_s);
    QCOMPARE(w.text(15), QString()); // typed, as a click types it
    QCOMPARE(w.text(6), QString());
    QCOMPARE(w.text(13), u"0.247"_s); // group D
    QCOMPARE(source->text(),
             u"Valori costanti per l'isola (NTC 2008, Allegato B, Tabella 2): Alicudi, gruppo D"_s);

    // A Sardinian comune keeps the region's fixed values, and the line says so.
    QVERIFY(w.choose(u"Carloforte (SU)"_s));
    QCOMPARE(w.text(15), u"Sardegna"_s);
    QCOMPARE(w.text(13), u"0.050"_s);
    QCOMPARE(source->text(), u"Valori fissi della regione Sardegna (NTC 2008, Allegato B)"_s);
}

QTEST_MAIN(MapWidgetsTest)
#include "MapWidgetsTest.moc"
