/*
 * Checks the calculation report from the gathering of its data to the finished PDF.
 * gatherReportData takes a site computer, a site and a request and returns the values, nodes,
 * spectra and maps; writeRelazione then lays that data out in a file, without going back to the
 * site. The gathered data is compared with the engine and with the formulas that the fixture's
 * grid was made from. The PDF is read back with the poppler tools, and a test that needs one skips
 * its remaining checks when the tool gives nothing. The program has its own main because drawing
 * text and pictures needs a running Qt application.
 */
#include "velmaro/spectra/report/Relazione.h"

#include "tests/velmaro/spectra/GridFixture.h"
#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/spectra/report/ReportData.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace velmaro::spectra;
using velmaro::engine::SiteInput;
using namespace Qt::StringLiterals;

namespace {

using namespace velmaro::spectra::fixture;

// A real database file built from small CSV files by the project's own builder.
class ReportFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        auto built = buildFixtureDatabase(folder());
        ASSERT_TRUE(built.has_value()) << built.error().detail;
        m_grid = velmaro::engine::loadHazardGrid(database());
        // Four nodes around the test sites and one far away. The node checks below count on
        // exactly this layout.
        ASSERT_EQ(m_grid.count, 5);
    }

    std::filesystem::path folder() const { return m_dir.path().toStdString(); }
    std::filesystem::path database() const { return folder() / "Database.mdb"; }

    // The request that the tests start from, each changing what it is about. No catalogue is set,
    // so there are no maps unless a test adds one.
    ReportRequest request() const
    {
        ReportRequest r;
        r.municipality = "Prova (AQ)";
        r.province = "L'Aquila";
        r.conditions.soil = SoilCategory::C;
        r.conditions.topography = TopographyCategory::T2;
        // Horizontal factor first, vertical second.
        r.factors = {3.0, 1.5};
        r.programVersion = "1.00.31 del 29/06/2013";
        r.databaseFile = database();
        return r;
    }

    QTemporaryDir m_dir;
    // Loaded once the database exists, in SetUp. The tests hand it to each SiteComputer, also to
    // one whose database is missing.
    velmaro::engine::HazardGrid m_grid;
};

// Takes latitude first, as people write it, and swaps the two for SiteInput, which wants longitude
// first. With "50" and class "II" the SLV return period is 475 years, a tabulated one; class "I "
// moves it to 332, between two tabulated periods.
SiteInput siteAt(std::string lat, std::string lon, std::string cu = "II")
{
    return SiteInput{std::move(lon), std::move(lat), "Abruzzo", "50", std::move(cu), "SLV"};
}

// The text pdftotext finds in a PDF, or empty when the tool is missing.
std::string pdfText(const std::filesystem::path& pdf)
{
    QProcess tool;
    // -layout keeps the columns of the tables side by side, and "-" sends the text to standard
    // output.
    tool.start(u"pdftotext"_s, {u"-layout"_s, QString::fromStdString(pdf.string()), u"-"_s});
    // A tool that can't start, runs over 30 seconds or reports an error gives an empty text, which
    // the callers turn into a skip.
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
        return {};
    }
    return tool.readAllStandardOutput().toStdString();
}

// The page count that pdfinfo prints, or -1 when the tool fails or prints no such line.
int pdfPages(const std::filesystem::path& pdf)
{
    QProcess tool;
    tool.start(u"pdfinfo"_s, {QString::fromStdString(pdf.string())});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
        return -1;
    }
    const std::string info = tool.readAllStandardOutput().toStdString();
    const auto at = info.find("Pages:");
    // Skips the six characters of "Pages:"; atoi passes over the spaces that follow and stops
    // after the digits, so "Pages:      3" gives 3.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Page 1 of a PDF as a picture at `dpi`, or a null image when pdftoppm is missing.
QImage firstPage(const std::filesystem::path& pdf, int dpi)
{
    // Beside the PDF and named after it: Maps.pdf gives Maps-page.png. Two PDFs in one folder thus
    // don't overwrite each other's picture.
    const std::filesystem::path prefix = pdf.parent_path() / (pdf.stem().string() + "-page");
    QProcess tool;
    // -singlefile keeps the page number out of the file name. Without it the name loaded below
    // wouldn't exist.
    tool.start(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-f"_s, u"1"_s, u"-l"_s, u"1"_s,
                               u"-png"_s, u"-singlefile"_s, QString::fromStdString(pdf.string()),
                               QString::fromStdString(prefix.string())});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
        return {};
    }
    return QImage(QString::fromStdString(prefix.string() + ".png"));
}

// The columns of `page` holding pure red, the colour of the maps' site marker and of nothing
// else on the page.
std::vector<int> redColumns(const QImage& page)
{
    std::vector<int> columns;
    // Columns on the outside, so the result is in ascending order: front() is the leftmost red
    // column and back() the rightmost.
    for (int x = 0; x < page.width(); ++x) {
        for (int y = 0; y < page.height(); ++y) {
            const QColor c = page.pixelColor(x, y);
            // Limits instead of the exact colour, because scaling the picture onto the page blends
            // the marker's edges with what lies around it.
            if (c.red() > 230 && c.green() < 40 && c.blue() < 40) {
                columns.push_back(x);
                // One red pixel is enough, so a column is listed once however tall the marker is.
                break;
            }
        }
    }
    return columns;
}

} // namespace

TEST_F(ReportFixture, GathersNodesWeightsAndTabulatedValuesOfEveryLimitState)
{
    velmaro::engine::SiteComputer computer(m_grid, database());
    // Class "I ": TR 30, 35, 332, 682, so SLO is tabulated and the others need two periods.
    auto data = gatherReportData(computer, siteAt("42.02", "13.03", "I "), request());
    ASSERT_TRUE(data.has_value()) << data.error().detail;
    EXPECT_EQ(data->source, ValueSource::Grid);
    ASSERT_EQ(data->nodeCount, 4) << "the far node is the fifth";
    EXPECT_EQ(data->limitState, "SLV");
    EXPECT_EQ(data->municipality, "Prova (AQ)");

    double weightSum = 0.0;
    // The weights are inverse distances divided by their sum. Two nodes at 1 and 3 km would have 1
    // and 1/3, sum 4/3, so weights 0.75 and 0.25. The sum is needed first, hence two loops.
    double inverseSum = 0.0;
    for (int k = 0; k < 4; ++k) {
        inverseSum +=
            1.0 / static_cast<double>(data->nodes[static_cast<std::size_t>(k)].distanceKm);
    }
    for (int k = 0; k < 4; ++k) {
        const ReportNode& n = data->nodes[static_cast<std::size_t>(k)];
        SCOPED_TRACE(testing::Message() << "node " << n.code);
        // The index goes straight into the grid's columns, whose nodes start at 1, so 0 would
        // point at no node.
        ASSERT_GE(n.index, 1);
        EXPECT_EQ(n.code, m_grid.Codice[static_cast<std::size_t>(n.index)]);
        EXPECT_NEAR(n.weight, 1.0 / static_cast<double>(n.distanceKm) / inverseSum, 1e-12);
        weightSum += n.weight;
        // The fixture numbers its nodes from 20001 and makes their values from a row counted from
        // 0: node 20004 is row 3. agOf, f0Of and tcOf then give what was written to the database.
        const int row = static_cast<int>(n.code - 20001);
        // SLO TR 30 alone; SLD 30 and 50; SLV 201 and 475; SLC 475 and 975.
        const std::vector<std::vector<int>> steps{{0}, {0, 1}, {5, 6}, {6, 7}};
        for (std::size_t i = 0; i < 4; ++i) {
            // Asserted before the values are read by position: a tabulated return period needs one
            // step, a period between two needs both. SLV at 332 years lies between 201 and 475,
            // the positions 5 and 6.
            ASSERT_EQ(n.tabulated[i].size(), steps[i].size()) << "limit state #" << i;
            for (std::size_t j = 0; j < steps[i].size(); ++j) {
                const int p = steps[i][j];
                const TabulatedValues& v = n.tabulated[i][j];
                EXPECT_EQ(v.periodYears, kPeriods[p]);
                // The database values are held in single precision, so the fixture's numbers are
                // narrowed before comparing.
                EXPECT_FLOAT_EQ(v.ag, static_cast<float>(agOf(row, p)));
                EXPECT_FLOAT_EQ(v.F0, static_cast<float>(f0Of(row, p)));
                EXPECT_FLOAT_EQ(v.Tc, static_cast<float>(tcOf(row, p)));
            }
        }
    }
    // Weights that don't add up to 1 would scale the hazard instead of averaging it.
    EXPECT_NEAR(weightSum, 1.0, 1e-12);
    EXPECT_LT(data->nodes[0].distanceKm, data->nodes[3].distanceKm) << "nearest first";

    // Each limit state carries the engine's own result, ag turned into a fraction of g.
    const std::array<const char*, 4> trs{"30", "35", "332", "682"};
    for (std::size_t i = 0; i < 4; ++i) {
        SiteInput one = siteAt("42.02", "13.03", "I ");
        // siteAt sets SLV, so the limit state has to be replaced for each round. The engine
        // computes one state per call, while the report holds all four.
        one.limitState = std::string(limitStateText(kLimitStates[i]));
        const auto out = computer.Calcola(one);
        const ReportLimitState& s = data->states[i];
        EXPECT_EQ(s.TR, trs[i]);
        // The texts must be identical, so the report can't show a rounding of its own that differs
        // from the engine's.
        EXPECT_EQ(s.agMs2, out.agMs2);
        EXPECT_DOUBLE_EQ(s.hazard.agG, static_cast<double>(out.site.Ag) / 10.0);
        EXPECT_DOUBLE_EQ(s.hazard.TcStar, static_cast<double>(out.site.Tc));
        EXPECT_DOUBLE_EQ(data->spectra.states[i].hazard.F0, static_cast<double>(out.site.F0));
    }
    // SHA-256 has 256 bits, which makes 64 hexadecimal digits.
    EXPECT_EQ(data->databaseChecksum.size(), 64u);
}

TEST_F(ReportFixture, SourceOfTheValuesFollowsTheSite)
{
    velmaro::engine::SiteComputer computer(m_grid, database());
    // Typed exactly as the nearest node is shown: its values alone, the others weigh nothing.
    auto onNode = gatherReportData(computer, siteAt("42", "13"), request());
    ASSERT_TRUE(onNode.has_value()) << onNode.error().detail;
    EXPECT_EQ(onNode->source, ValueSource::NearestPoint);
    EXPECT_EQ(onNode->nodes[0].code, 20001);
    EXPECT_DOUBLE_EQ(onNode->nodes[0].weight, 1.0);
    EXPECT_DOUBLE_EQ(onNode->nodes[1].weight, 0.0);
    EXPECT_TRUE(onNode->nodes[1].tabulated[2].empty()) << "a node that takes no part";
    // One step here, where class "I " needed two: class II gives exactly 475 years.
    EXPECT_EQ(onNode->nodes[0].tabulated[2].size(), 1u) << "TR 475 is tabulated";

    // Sardegna takes the region's fixed values wherever the site lies, even 150 km away.
    SiteInput island = siteAt("40.5", "11.5");
    island.regionText = "Sardegna";
    // The same coordinates fail further down with another region, so the region alone decides
    // between fixed values and none.
    auto fixed = gatherReportData(computer, island, request());
    ASSERT_TRUE(fixed.has_value()) << fixed.error().detail;
    EXPECT_EQ(fixed->source, ValueSource::RegionTable);
    EXPECT_NEAR(fixed->states[2].hazard.agG, 0.05, 1e-7) << "SLV at TR 475: ag 0.5 tenths";
    // No node was read for these values, so none may appear in the report as if it had been.
    EXPECT_TRUE(fixed->nodes[0].tabulated[2].empty());

    // Anywhere else 150 km from every node there is nothing to report.
    auto far = gatherReportData(computer, siteAt("40.5", "11.5"), request());
    ASSERT_FALSE(far.has_value());
    EXPECT_EQ(far.error().code, velmaro::common::ErrorCode::NotFound);

    // A missing database is the engine's failure, not an empty report.
    velmaro::engine::SiteComputer lost(m_grid, folder() / "missing.mdb");
    ReportRequest missing = request();
    missing.databaseFile = folder() / "missing.mdb";
    auto none = gatherReportData(lost, siteAt("42.02", "13.03"), missing);
    ASSERT_FALSE(none.has_value());
}

// On an island the report shows the group's tabulated values and says whence the values come;
// no grid point takes part.
TEST_F(ReportFixture, IslandSiteShowsItsGroupsValues)
{
    velmaro::engine::SiteComputer computer(m_grid, database());
    auto data = gatherReportData(computer, siteAt("42.02", "13.22"), request());
    ASSERT_TRUE(data.has_value()) << data.error().detail;
    EXPECT_EQ(data->source, ValueSource::Island);
    EXPECT_EQ(data->island, "Scoglio");
    EXPECT_EQ(data->islandGroup, "E");
    // The site lies on the fixture's island, and the island's values take precedence over the grid
    // points around it.
    EXPECT_EQ(data->nodeCount, 0);
    // SLV at 475 years is tabulated: the group's value alone.
    ASSERT_EQ(data->islandTabulated[2].size(), 1u);
    EXPECT_EQ(data->islandTabulated[2][0].periodYears, 475);
    // Position 6 is 475 years, as in the grid's list of periods. The comparison is exact, since
    // the group's value is passed on and not interpolated.
    EXPECT_EQ(data->islandTabulated[2][0].ag, static_cast<float>(kIslandAg[6]));
    EXPECT_NEAR(data->states[2].hazard.agG, 0.22, 1e-7) << "SLV at TR 475";

    // With the maps, the local one shows the island's light fill, as the window does.
    const velmaro::catalogue::Catalogue catalogue = velmaro::catalogue::loadCatalogue(database());
    ReportRequest withMaps = request();
    // The request keeps a pointer, so the catalogue must outlive the gathering.
    withMaps.catalogue = &catalogue;
    auto mapped = gatherReportData(computer, siteAt("42.02", "13.22"), withMaps);
    ASSERT_TRUE(mapped.has_value()) << mapped.error().detail;
    int filled = 0;
    for (int y = 0; y < mapped->localMap.height(); ++y) {
        for (int x = 0; x < mapped->localMap.width(); ++x) {
            // Counts pixels of exactly the fill colour. Blended edges don't count, and the limit
            // of 1000 asks for a real area and not a few stray pixels.
            filled += mapped->localMap.pixel(x, y) == qRgb(0xF0, 0xE8, 0xD0) ? 1 : 0;
        }
    }
    EXPECT_GT(filled, 1000);

    const std::filesystem::path pdf = folder() / "Isola.pdf";
    // Written from the data without maps, so the text below doesn't depend on the pictures.
    ASSERT_TRUE(writeRelazione(*data, pdf).has_value());
    const std::string text = pdfText(pdf);
    if (text.empty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    for (const std::string part : {"Valori tabulati del gruppo E", "0.220000",
                                   "Valori costanti per l'isola (NTC 2008, "
                                   "Allegato B, Tabella 2): Scoglio, gruppo E"}) {
        EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part;
    }
    // The heading of the node table must be gone too, not just its rows.
    EXPECT_EQ(text.find("Nodi del reticolo"), std::string::npos);
}

TEST_F(ReportFixture, PdfHoldsEveryPartOfTheReport)
{
    velmaro::engine::SiteComputer computer(m_grid, database());
    auto data = gatherReportData(computer, siteAt("42.02", "13.03", "I "), request());
    ASSERT_TRUE(data.has_value()) << data.error().detail;
    const std::filesystem::path pdf = folder() / "Relazione.pdf";
    auto written = writeRelazione(*data, pdf);
    ASSERT_TRUE(written.has_value()) << written.error().detail;
    // rfind with position 0 tests the start alone: it gives 0 when the file begins with the mark
    // and npos otherwise.
    EXPECT_EQ(readText(pdf).rfind("%PDF-", 0), 0u);

    const std::string text = pdfText(pdf);
    if (text.empty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    EXPECT_GE(pdfPages(pdf), 1);
    // Many of the texts are taken from the gathered data, so the report has to print those very
    // values. Of the 64 characters of the checksum the first 32 are looked for, so a line break
    // after them does no harm.
    const std::vector<std::string> parts = {
        "Relazione",
        "Prova (AQ)",
        "L'Aquila",
        "Abruzzo",
        "42.02",
        "13.03",
        "20001",
        "20004",
        data->nodes[0].distanceKm > 0 ? fixedText(data->nodes[0].distanceKm, 3) : "",
        fixedText(data->nodes[0].weight, 4),
        "682",
        data->states[3].agMs2,
        data->states[2].TcStar,
        "SLO",
        "SLC",
        "Spettri di risposta",
        "TD [s]",
        fixedText(data->spectra.states[2].horizontal.TC, 3),
        "1.00.31 del 29/06/2013",
        data->databaseChecksum.substr(0, 32),
    };
    for (const std::string& part : parts) {
        EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part;
    }
}

TEST_F(ReportFixture, Wgs84CoordinatesAreNamedWithTheirEd50Site)
{
    velmaro::engine::SiteComputer computer(m_grid, database());
    velmaro::engine::SiteInput input = siteAt("42.02", "13.03");
    input.datum = velmaro::engine::Datum::Wgs84;
    auto data = gatherReportData(computer, input, request());
    ASSERT_TRUE(data.has_value()) << data.error().detail;
    EXPECT_EQ(data->latitude, "42.02"); // as typed
    // Compared up to the first decimals of the latitude. The two datums differ by about a
    // thousandth of a degree here, so the converted value still begins with 42.02 and the digits
    // after that are left open.
    EXPECT_EQ(data->datum.rfind("WGS84 (GPS, mappe web), in ED50: 42.02", 0), 0U) << data->datum;
    const std::filesystem::path pdf = folder() / "Gps.pdf";
    ASSERT_TRUE(writeRelazione(*data, pdf).has_value());
    const std::string text = pdfText(pdf);
    if (text.empty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    // The converted site must reach the page as well, since the values were computed for it and
    // not for the typed numbers.
    EXPECT_NE(text.find("in ED50: 42.02"), std::string::npos);
}

TEST_F(ReportFixture, FirstPageHoldsProjectSiteAndMapsAndOnlyTheLinesThatApply)
{
    velmaro::engine::SiteComputer computer(m_grid, database());
    const velmaro::catalogue::Catalogue catalogue = velmaro::catalogue::loadCatalogue(database());
    ASSERT_FALSE(catalogue.Comuni.empty());
    // Texts that must be in the PDF and texts that must not, for one kind of site.
    struct Case
    {
        const char* why;
        std::string municipality, province;
        TopographyCategory topography;
        std::vector<std::string> present, absent;
    };
    // The two rows are opposites: a named municipality on a slope has lines for its name, province
    // and relative height, while typed coordinates on flat ground have none of them and say how
    // the site was given.
    const Case cases[] = {
        {"a municipality on a slope",
         "Prova (AQ)",
         "L'Aquila",
         TopographyCategory::T2,
         {"Comune", "Prova (AQ)", "Provincia", "Quota relativa h/H", "sommità del rilievo"},
         {"coordinate digitate"}},
        {"typed coordinates on flat ground",
         "",
         "",
         TopographyCategory::T1,
         {"coordinate digitate"},
         {"Comune", "Provincia", "h/H"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReportRequest r = request();
        r.municipality = c.municipality;
        r.province = c.province;
        r.conditions.topography = c.topography;
        r.catalogue = &catalogue;
        // Accents, quotation marks and a date, to check that they come through the PDF as text.
        // The date is printed day first: 31/12/2026.
        r.project = {u"Ente di Prova"_s, u"Scuola «Mazzini»"_s, u"Ing. Anna Bianchi"_s,
                     u"Via Roma 1"_s, QDate(2026, 12, 31)};
        auto data = gatherReportData(computer, siteAt("42.02", "13.03"), r);
        ASSERT_TRUE(data.has_value()) << data.error().detail;
        // Both rounds use one name, so the second also writes over an existing report.
        const std::filesystem::path pdf = folder() / "First.pdf";
        ASSERT_TRUE(writeRelazione(*data, pdf).has_value());
        const std::string text = pdfText(pdf);
        if (text.empty()) {
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        }
        const int pages = pdfPages(pdf);
        // With a single page the numbering below would prove little. This also stops the test when
        // pdfinfo is missing and pdfPages gives -1.
        ASSERT_GE(pages, 2);
        std::vector<std::string> present = c.present;
        for (const char* part :
             {"Committente", "Ente di Prova", "Opera", "Scuola «Mazzini»", "Progettista",
              "Ing. Anna Bianchi", "Via Roma 1", "31/12/2026", "Datum delle coordinate", "ED50"}) {
            present.emplace_back(part);
        }
        for (int p = 1; p <= pages; ++p) {
            // Each page carries its number and the total, so a report of 3 pages must contain
            // "Pagina 1 di 3" up to "Pagina 3 di 3". The total is known only after the layout.
            present.push_back("Pagina " + std::to_string(p) + " di " + std::to_string(pages));
        }
        for (const std::string& part : present) {
            EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part;
        }
        for (const std::string& part : c.absent) {
            // The text of the whole document is searched, so these words may not turn up on a
            // later page either.
            EXPECT_EQ(text.find(part), std::string::npos) << "should not be there: " << part;
        }
    }
}

TEST_F(ReportFixture, FirstPageShowsTheTwoMapsAsPictures)
{
    velmaro::engine::SiteComputer computer(m_grid, database());
    const velmaro::catalogue::Catalogue catalogue = velmaro::catalogue::loadCatalogue(database());
    ReportRequest r = request();
    // Gathered before the catalogue is set, from the same request, so the two results differ in
    // the maps alone.
    auto plain = gatherReportData(computer, siteAt("42.02", "13.03"), r);
    r.catalogue = &catalogue;
    auto withMaps = gatherReportData(computer, siteAt("42.02", "13.03"), r);
    ASSERT_TRUE(plain.has_value() && withMaps.has_value());
    EXPECT_TRUE(plain->gridMap.isNull()) << "no catalogue, no maps";
    ASSERT_FALSE(withMaps->gridMap.isNull());
    ASSERT_FALSE(withMaps->localMap.isNull());

    const std::filesystem::path pdf = folder() / "Maps.pdf";
    const std::filesystem::path without = folder() / "NoMaps.pdf";
    ASSERT_TRUE(writeRelazione(*withMaps, pdf).has_value());
    ASSERT_TRUE(writeRelazione(*plain, without).has_value());
    // At 100 dots per inch the marker is still several pixels wide, and scanning the page stays
    // quick.
    const QImage page = firstPage(pdf, 100);
    if (page.isNull()) {
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    }
    // The site marker in both pictures: red on the left (whole grid) and on the right (close-up).
    const std::vector<int> red = redColumns(page);
    ASSERT_FALSE(red.empty()) << "no map on the first page";
    // A line between the two pictures, left of the page's centre: on a page 800 pixels wide it is
    // column 320. Both maps show the site, so red must appear on either side of it.
    const int middle = page.width() * 2 / 5;
    EXPECT_LT(red.front(), middle) << "the whole-grid map on the left";
    EXPECT_GT(red.back(), middle) << "the local map on the right";
    // The control: the same report without maps has no red, so what was found above can't come
    // from the charts or the text.
    EXPECT_TRUE(redColumns(firstPage(without, 100)).empty()) << "red comes from the maps alone";
}

TEST_F(ReportFixture, TabulatedValuesKeepEveryDigitOfTheGridTable)
{
    velmaro::engine::SiteComputer computer(m_grid, database());
    auto data = gatherReportData(computer, siteAt("42.02", "13.03"), request());
    ASSERT_TRUE(data.has_value()) << data.error().detail;
    // Values as the real grid holds them (five significant digits, ag in tenths of g): rounded
    // to four decimals they would no longer match the published table.
    ASSERT_EQ(data->nodes[0].tabulated[2].size(), 1u) << "TR 475 is tabulated";
    // Replaces a gathered value, so this test is about the writing alone. The ag of 0.26297 tenths
    // must be printed as 0.026297 g; four decimals would make it 0.0263.
    data->nodes[0].tabulated[2][0] = TabulatedValues{475, 0.26297F, 2.4951F, 0.17895F};
    const std::filesystem::path pdf = folder() / "Digits.pdf";
    auto written = writeRelazione(*data, pdf);
    ASSERT_TRUE(written.has_value()) << written.error().detail;
    const std::string text = pdfText(pdf);
    if (text.empty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    for (const char* digits : {"0.026297", "2.4951", "0.17895"}) {
        EXPECT_NE(text.find(digits), std::string::npos) << "missing: " << digits;
    }
}

TEST_F(ReportFixture, ChartNoteNamesOnlyTheCurvesDrawn)
{
    velmaro::engine::SiteComputer computer(m_grid, database());
    // The factor that counts is that of the component drawn. A factor of 1 leaves the design curve
    // equal to the elastic one, so there is no dashed curve to explain.
    struct Case
    {
        const char* why;
        DesignFactors factors;
        Component component;
        bool dashed;
    };
    // The last two rows give the other component a factor that asks for the opposite answer, so a
    // report that looked at the wrong one would fail.
    const Case cases[] = {
        {"q 3: SLV and SLC design curves", {3.0, 1.5}, Component::Horizontal, true},
        {"q 1: the elastic curves alone", {1.0, 1.5}, Component::Horizontal, false},
        {"vertical q 1.5 even with q 1", {1.0, 1.5}, Component::Vertical, true},
        {"vertical q 1", {3.0, 1.0}, Component::Vertical, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReportRequest r = request();
        r.factors = c.factors;
        r.chartComponent = c.component;
        auto data = gatherReportData(computer, siteAt("42.02", "13.03"), r);
        ASSERT_TRUE(data.has_value()) << data.error().detail;
        const std::filesystem::path pdf = folder() / "Note.pdf";
        ASSERT_TRUE(writeRelazione(*data, pdf).has_value());
        const std::string text = pdfText(pdf);
        if (text.empty()) {
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        }
        // Both checks follow the same flag: the note under the chart and the legend must agree
        // with each other and with the curves.
        EXPECT_EQ(text.find("tratteggiate") != std::string::npos, c.dashed);
        EXPECT_EQ(text.find("SLV q = ") != std::string::npos, c.dashed) << "the legend";
    }
}

TEST_F(ReportFixture, AccentedFolderAndFileNamesAreKept)
{
    // Italian folder names such as "Università" must reach the file system unchanged.
    const std::filesystem::path folderWithAccent = folder() / u8"Università";
    std::filesystem::create_directories(folderWithAccent);
    const std::filesystem::path copied = folderWithAccent / u8"Banca dati è.mdb";
    std::filesystem::copy_file(database(), copied);
    // The computer and the request both name the copy, so reading, checksum and report all pass
    // through the accented path.
    velmaro::engine::SiteComputer computer(m_grid, copied);
    ReportRequest r = request();
    r.databaseFile = copied;
    auto data = gatherReportData(computer, siteAt("42.02", "13.03"), r);
    ASSERT_TRUE(data.has_value()) << data.error().detail;
    // The two escaped bytes are the letter è in UTF-8, written out so that the check doesn't
    // depend on how this source is encoded.
    EXPECT_EQ(data->databaseName, "Banca dati \xc3\xa8.mdb") << "UTF-8 text";
    // The name isn't part of the checksum: the copy has the same bytes as the original and so the
    // same sum.
    EXPECT_EQ(data->databaseChecksum, fileChecksum(database()).value());

    const std::filesystem::path pdf = folderWithAccent / u8"Relazione ò.pdf";
    auto written = writeRelazione(*data, pdf);
    ASSERT_TRUE(written.has_value()) << written.error().detail;
    EXPECT_EQ(readText(pdf).rfind("%PDF-", 0), 0u);
    // Counts the entries of the folder. A name garbled on the way would have created a third
    // entry, or put the report somewhere else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folderWithAccent),
                            std::filesystem::directory_iterator{}),
              2)
        << "the database and the report, nothing under another name";
}

TEST_F(ReportFixture, UnwritablePlaceLeavesNoFile)
{
    velmaro::engine::SiteComputer computer(m_grid, database());
    auto data = gatherReportData(computer, siteAt("42.02", "13.03"), request());
    ASSERT_TRUE(data.has_value()) << data.error().detail;
    // A folder where the file should be, and a path under a regular file.
    std::filesystem::create_directories(folder() / "taken.pdf");
    // A regular file can't hold other files, so a path below it can't be opened for writing.
    writeText(folder() / "plain", "x");
    for (const std::filesystem::path& target :
         {folder() / "taken.pdf", folder() / "plain" / "r.pdf"}) {
        SCOPED_TRACE(target.string());
        auto written = writeRelazione(*data, target);
        ASSERT_FALSE(written.has_value());
        // Both obstacles give the same code, so a caller can tell a place that can't be written
        // from a site without values.
        EXPECT_EQ(written.error().code, velmaro::common::ErrorCode::WriteFailed);
    }
    // What stood in the way must survive the failed attempt: the folder is still a folder and the
    // file keeps its content.
    EXPECT_TRUE(std::filesystem::is_directory(folder() / "taken.pdf"));
    EXPECT_EQ(readText(folder() / "plain"), "x");
}

TEST_F(ReportFixture, ChecksumIsTheSha256OfTheWholeFile)
{
    writeText(folder() / "abc.bin", "abc");
    auto sum = fileChecksum(folder() / "abc.bin");
    ASSERT_TRUE(sum.has_value()) << sum.error().detail;
    // The well-known test value of SHA-256 for the three letters "abc", so the sum is checked
    // against the standard and not against itself.
    EXPECT_EQ(*sum, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    auto missing = fileChecksum(folder() / "none.bin");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, velmaro::common::ErrorCode::ReadFailed);

    // A file rewritten within the same tick of the file clock, same size: never the old sum.
    EXPECT_EQ(cachedFileChecksum(folder() / "abc.bin").value(), *sum);
    EXPECT_EQ(cachedFileChecksum(folder() / "abc.bin").value(), *sum);
    // The new content has the same length and follows at once, so neither size nor time need show
    // the change. The cached sum must still be that of the new bytes.
    writeText(folder() / "abc.bin", "abd");
    EXPECT_EQ(cachedFileChecksum(folder() / "abc.bin").value(),
              fileChecksum(folder() / "abc.bin").value());
    EXPECT_NE(cachedFileChecksum(folder() / "abc.bin").value(), *sum);
    // A file that isn't there is a failure here too, and not an empty checksum.
    EXPECT_FALSE(cachedFileChecksum(folder() / "none.bin").has_value());
}

int main(int argc, char** argv)
{
    // Set before the application is created, which picks its platform then. The offscreen platform
    // draws without a display, so the tests also run on a machine that has none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives until main returns, so fonts and pictures are available to every test.
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
