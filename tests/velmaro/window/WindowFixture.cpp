/*
 * Prepares the data and the window that the window tests run against. writeFixtureDatabase writes
 * four CSV tables into a temporary folder and has the database builder turn them into
 * "Database.mdb" in the test's program folder. WindowRun then owns one Form1, built on first use
 * by form(), with fakes and a CountingHooks wired in as its parts. The other helpers reach the
 * window through form() and find its fields and lists by object name. Only startUp runs the
 * start-up, so a database it is meant to read has to be written before that call.
 */
#include "tests/velmaro/window/WindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "tools/dbbuild/DatabaseBuilder.h"

namespace velmaro::test_support {

using namespace Qt::StringLiterals;

namespace {

const char kRegions[] = "ID,Regione\n1,Abruzzo\n2,Sardegna\n3,Lazio\n";
// The last column refers to the IDs in kRegions, as the last column of kComuni refers to the IDs
// here.
const char kProvinces[] = "ID,Provincia,Sigla,Regione\n"
                          "1,L'Aquila,AQ,1\n2,Cagliari,CA,2\n3,Roma,RM,3\n4,Chieti,CH,1\n";
// Lower-case "aielli" checks that the lists sort without regard to letter case; "Senzadati" has
// no stored coordinates.
const char kComuni[] = "ID,Comune,Latitudine,Longitudine,Provincia\n"
                       "1,L'Aquila,42.3498,13.3995,1\n"
                       "2,Avezzano,42.0312,13.4259,1\n"
                       "3,Cagliari,39.2238,9.1217,2\n"
                       "4,Roma,41.8931,12.4828,3\n"
                       "5,Chieti,42.3512,14.1675,4\n"
                       "6,aielli,42.0810,13.5904,1\n"
                       "7,Senzadati,,,3\n";

// Makes six points, IDs 1001 to 1006, in 30 columns: three fixed ones and three per period. Values
// rise with both point and period: point 1 at period 30 has 0.55, 2.41 and 0.252, point 6 at 2475
// has 3.2, 2.5 and 0.342.
QByteArray gridCsv()
{
    const char* periods[] = {"30", "50", "72", "101", "140", "201", "475", "975", "2475"};
    QByteArray csv = "ID,LON,LAT";
    for (const char* tr : periods) {
        csv += QByteArray(",ag") + tr + ",F0" + tr + ",Tc" + tr;
    }
    csv += '\n';
    const double lats[] = {42.30, 42.35, 42.40};
    const double lons[] = {13.35, 13.40};
    int point = 0;
    for (double lat : lats) {
        for (double lon : lons) {
            ++point;
            csv += QByteArray::number(1000 + point) + ',' + QByteArray::number(lon) + ','
                   + QByteArray::number(lat);
            // The bound has to equal the number of entries in periods, or rows and header no
            // longer line up.
            for (int p = 0; p < 9; ++p) {
                csv += ',' + QByteArray::number(0.5 + 0.05 * point + 0.3 * p) + ','
                       + QByteArray::number(2.4 + 0.01 * point + 0.005 * p) + ','
                       + QByteArray::number(0.25 + 0.002 * point + 0.01 * p);
            }
            csv += '\n';
        }
    }
    return csv;
}

bool writeFile(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

} // namespace

// Each text joins a Comune with the Sigla of its province row. The order ignores letter case; by
// character code "aielli" would come last.
QStringList fixtureMunicipalityTexts()
{
    return {u"aielli (AQ)"_s,   u"Avezzano (AQ)"_s, u"Cagliari (CA)"_s, u"Chieti (CH)"_s,
            u"L'Aquila (AQ)"_s, u"Roma (RM)"_s,     u"Senzadati (RM)"_s};
}

bool writeFixtureDatabase(const TestProgramFolder& folder)
{
    // The CSV folder is deleted when this goes out of scope, so the build has to finish inside
    // this function.
    QTemporaryDir data;
    const QDir dir(data.path());
    if (!data.isValid() || !writeFile(dir.filePath(u"regions.csv"_s), kRegions)
        || !writeFile(dir.filePath(u"provinces.csv"_s), kProvinces)
        || !writeFile(dir.filePath(u"comuni.csv"_s), kComuni)
        || !writeFile(dir.filePath(u"grid.csv"_s), gridCsv())) {
        return false;
    }
    const common::Expected<void> built = tools::buildDatabase(
        std::filesystem::path(data.path().toStdU16String()), folder.fsPath(u"Database.mdb"_s));
    if (!built) {
        qWarning("fixture database: %s", built.error().detail.c_str());
    }
    return built.has_value();
}

void CountingHooks::attach(velmaro::window::SiteWindow& /*window*/,
                           QWidget& /*picture1*/,
                           QWidget& /*picture2*/)
{
    ++attached;
}

void CountingHooks::Draw(const window::SiteWindow& /*window*/)
{
    ++draws;
}

void CountingHooks::exportToExcel(window::SiteWindow& window)
{
    // Counted before the callback runs, so onExport already sees this call included;
    // ControlliInternet keeps the same order.
    ++exports;
    if (onExport) {
        onExport(window);
    }
}

void CountingHooks::ControlliInternet(window::UpdateContext& window)
{
    ++checks;
    if (onCheck) {
        onCheck(window);
    }
}

WindowRun::WindowRun() = default;
// m_form is declared last and so destroyed first, while the folder, fakes and hooks it was given
// pointers to still exist.
WindowRun::~WindowRun() = default;

window::Form1& WindowRun::form()
{
    if (!m_form) {
        window::Form1Parts parts;
        parts.programFolder = folder.programFolder();
        parts.workFolder = folder.workPath(u"temp"_s);
        parts.dialogs = &dialogs;
        parts.processLauncher = &launcher;
        parts.clock = &folder.clock();
        parts.maps = &hooks;
        parts.exporter = &hooks;
        parts.update = &hooks;
        m_form = std::make_unique<window::Form1>(parts);
        // The lambda may hold `this` because the window never outlives the WindowRun, which can be
        // neither copied nor moved.
        QObject::connect(m_form.get(), &window::Form1::runEnded, [this] { ++runEnds; });
    }
    return *m_form;
}

bool WindowRun::startUp()
{
    return form().startUp();
}

bool WindowRun::showActive()
{
    form().show();
    form().activateWindow();
    return QTest::qWaitForWindowActive(&form());
}

QLineEdit* WindowRun::text(int number)
{
    // Looks up "Text4" for 4, for example, and gives null when there is no such child; textOf and
    // type need a number that exists.
    return form().findChild<QLineEdit*>(u"Text"_s + QString::number(number));
}

QComboBox* WindowRun::combo(int number)
{
    return form().findChild<QComboBox*>(u"Combo"_s + QString::number(number));
}

QString WindowRun::textOf(int number)
{
    return text(number)->text();
}

bool WindowRun::pick(int number, const QString& item)
{
    QComboBox* list = combo(number);
    const int index = list->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        return false;
    }
    list->setCurrentIndex(index);
    // Setting the index in code does not emit `activated`, which Qt keeps for user choices, so it
    // is emitted by hand, even if the item was already current.
    emit list->activated(index);
    return true;
}

QStringList WindowRun::items(int number)
{
    QStringList result;
    QComboBox* list = combo(number);
    for (int i = 0; i < list->count(); ++i) {
        result.append(list->itemText(i));
    }
    return result;
}

void WindowRun::type(int number, const QString& keys)
{
    for (const QChar key : keys) {
        // toLatin1 gives 0 for a character outside Latin-1, so `keys` has to stay within that set.
        QTest::keyClick(text(number), key.toLatin1());
    }
}

} // namespace velmaro::test_support
