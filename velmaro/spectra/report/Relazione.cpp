/*
 * Writes the seismic report as an A4 PDF, with project, site, maps, hazard values, spectra chart
 * and key values, and a footer on each page. writeRelazione opens the output and runs writeContent
 * twice over the same writer and painter, first without ink to learn the page count, then drawing
 * with that count in the footers. writeContent fixes the order of the sections and chooses some of
 * them by the source of the values, while PageWriter holds the vertical position and decides the
 * page breaks. Both runs must advance that position alike, so a break may depend on the data and
 * the font metrics but not on whether ink is drawn. The result takes the target's place at the
 * final commit, after the painter has ended.
 */
#include "velmaro/spectra/report/Relazione.h"

#include "common/PathText.h"
#include "velmaro/spectra/report/ReportFonts.h"
#include "velmaro/spectra/report/SpectraChart.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <string_view>
#include <vector>

namespace velmaro::spectra {

using common::pathQString;
using common::pathText;

namespace {

using namespace Qt::StringLiterals;

// Kept on each side by PageWriter itself, since the PDF page is set up without margins: an A4
// sheet 595 points wide leaves 595 - 96 = 499 for the content.
constexpr double kMargin = 48.0; // points
// Also sets the row height and the space kept free above the bottom margin, so changing it moves
// the page breaks.
constexpr double kBodySize = 9.0;

// The size is passed along because a string_view need not end in a null character; the bytes are
// read as UTF-8.
QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// For values that may be absent, so that the row stays in the report with a visible mark instead
// of a blank.
QString orDash(const std::string& s)
{
    return s.empty() ? u"-"_s : text(s);
}

// Goes through fixedText, so the decimal mark is "." whatever the locale, and a value that is not
// finite prints as "-".
QString number(double value, int decimals)
{
    return text(fixedText(value, decimals));
}

// Lays the report out top to bottom in points, opening a new page when a block does not fit.
// A first run with `draw` false only counts the pages, so that every footer can say "of m".
class PageWriter
{
public:
    // The writer and the painter are held by reference and must outlive this object. The painter
    // must already be active on the writer, since setFont is called here.
    PageWriter(QPdfWriter& writer, QPainter& painter, QString footer, bool draw, int pageCount)
        : m_writer(writer)
        , m_painter(painter)
        , m_footer(std::move(footer))
        , m_draw(draw)
        , m_pageCount(pageCount)
    {
        // The page margins are zero, so this rectangle is the whole sheet and kMargin is taken off
        // here. Two body lines above the bottom margin are left out of m_bottom to make room for
        // the footer.
        const QRectF page = m_writer.pageLayout().paintRect(QPageLayout::Point);
        m_width = page.width() - 2 * kMargin;
        m_bottom = page.height() - kMargin - 2 * lineHeight(kBodySize);
        m_y = kMargin;
        setFont(kBodySize, false);
    }

    double width() const { return m_width; }
    int page() const { return m_page; }

    // Makes no check for space, so it belongs at the top of a fresh page. m_y is the top of a line
    // while drawText wants the baseline, hence the ascent added here and in the other methods; it
    // must be read after setFont, because it measures the painter's current font.
    void title(const QString& caption, const QString& subtitle)
    {
        setFont(20, true);
        drawText(QPointF(kMargin, m_y + ascent()), caption);
        m_y += lineHeight(20) * 1.2;
        setFont(11, false);
        drawText(QPointF(kMargin, m_y + ascent()), subtitle);
        m_y += lineHeight(11) * 1.6;
        setFont(kBodySize, false);
    }

    // Opens a new page unless the heading and `followingHeight` points below it fit, which keeps a
    // heading from standing alone at the foot of a page. The 1.8 lines asked for are the 0.5 above
    // the caption plus the 1.3 from its top to the content.
    void heading(const QString& caption, double followingHeight)
    {
        ensure(lineHeight(12) * 1.8 + followingHeight);
        m_y += lineHeight(12) * 0.5;
        setFont(12, true);
        drawText(QPointF(kMargin, m_y + ascent()), caption);
        m_y += lineHeight(12) * 1.3;
        setFont(kBodySize, false);
    }

    // One line from a single baseline point, without wrapping: the text has to fit into width().
    void paragraph(const QString& line)
    {
        ensure(rowHeight());
        drawText(QPointF(kMargin, m_y + ascent()), line);
        m_y += rowHeight();
    }

    // Caption and value pairs in two columns.
    void pairs(const std::vector<std::pair<QString, QString>>& rows)
    {
        for (const auto& [caption, value] : rows) {
            // Checked row by row, so a long list may run on to the next page, but a caption and
            // its value stay together.
            ensure(rowHeight());
            drawText(QPointF(kMargin, m_y + ascent()), caption);
            setFont(kBodySize, true);
            drawText(QPointF(kMargin + 0.5 * m_width, m_y + ascent()), value);
            setFont(kBodySize, false);
            m_y += rowHeight();
        }
    }

    // A ruled table; the first column left-aligned, the others right-aligned. `weights` share out
    // the width. The header repeats on a new page.
    void table(const QStringList& header,
               const std::vector<QStringList>& rows,
               const std::vector<double>& weights,
               double fontSize = kBodySize)
    {
        // The weights need not add up to 1, but their sum must be above 0. For the node table they
        // add up to 7.0, so the first column, with weight 0.7, gets a tenth of the width.
        double total = 0.0;
        for (double w : weights) {
            total += w;
        }
        std::vector<double> widths;
        widths.reserve(weights.size());
        for (double w : weights) {
            widths.push_back(w / total * m_width);
        }
        const double h = lineHeight(fontSize) * 1.35;
        // Moves m_y down one row in both runs, with only the ink depending on m_draw; otherwise
        // the counted pages would differ from the drawn ones. Bold marks the header and also
        // selects the darker, thicker rule.
        const auto drawRow = [&](const QStringList& cells, bool bold) {
            setFont(fontSize, bold);
            double x = kMargin;
            // Stops at the shorter of the two lists, so cells beyond the number of weights are
            // left out.
            for (qsizetype c = 0; c < cells.size() && c < static_cast<qsizetype>(widths.size());
                 ++c) {
                const double w = widths[static_cast<std::size_t>(c)];
                // Three points are kept free on each side, so a right-aligned value does not touch
                // the left-aligned or wider text of its neighbour.
                const QRectF cell(x + 3, m_y, w - 6, h);
                const Qt::Alignment align =
                    (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
                if (m_draw) {
                    m_painter.drawText(cell, static_cast<int>(align.toInt()), cells[c]);
                }
                x += w;
            }
            m_y += h;
            if (m_draw) {
                QPen pen(bold ? Qt::black : QColor(0xb0, 0xb0, 0xb0));
                pen.setWidthF(bold ? 0.8 : 0.4);
                // Saved and restored so that the colour of the rule does not carry over to the
                // text drawn next.
                m_painter.save();
                m_painter.setPen(pen);
                m_painter.drawLine(QPointF(kMargin, m_y), QPointF(kMargin + m_width, m_y));
                m_painter.restore();
            }
            setFont(kBodySize, false);
        };
        // Room for the header and one row, so that a header is not left at the foot of a page with
        // its rows on the next.
        ensure(2 * h);
        drawRow(header, true);
        for (const QStringList& row : rows) {
            // Tested here rather than through ensure because the header has to be drawn again on
            // the new page before the row.
            if (m_y + h > m_bottom) {
                newPage();
                drawRow(header, true);
            }
            drawRow(row, false);
        }
        m_y += 0.3 * h;
    }

    // A block of `height` points drawn by `paint` into the full width.
    template <typename Paint>
    void block(double height, Paint paint)
    {
        // The height is fixed by the caller because `paint` is not called in the counting run;
        // whatever `paint` draws has no effect on m_y.
        ensure(height);
        if (m_draw) {
            paint(QRectF(kMargin, m_y, m_width, height));
        }
        m_y += height;
    }

    // newPage writes the footer of the page it leaves, so the last page needs this call once its
    // content is complete.
    void finish() { footer(); }

private:
    // Breaks the page at most once and does not split anything: a height above that of a whole
    // page would still run past m_bottom.
    void ensure(double height)
    {
        if (m_y + height > m_bottom) {
            newPage();
        }
    }

    void drawText(const QPointF& at, const QString& text)
    {
        if (m_draw) {
            m_painter.drawText(at, text);
        }
    }

    // The footer comes first, while the painter is still on the old page and m_page still holds
    // its number. The counting run raises m_page but leaves the writer on its first page, where
    // the drawing run then begins.
    void newPage()
    {
        footer();
        if (m_draw) {
            m_writer.newPage();
        }
        ++m_page;
        m_y = kMargin;
    }

    // Sits below m_bottom, in the space the content does not use, and does not move m_y. The font
    // goes back to the plain body one, since a page break can fall in the middle of a block.
    void footer()
    {
        if (!m_draw) {
            return;
        }
        setFont(7, false);
        const double y = m_bottom + 1.2 * lineHeight(kBodySize);
        // The footer text holds a line break, hence the height of 2.4 small lines; the page number
        // shares its first line, at the right.
        m_painter.drawText(QRectF(kMargin, y, m_width, lineHeight(7) * 2.4), Qt::AlignLeft,
                           m_footer);
        m_painter.drawText(QRectF(kMargin, y, m_width, lineHeight(7)), Qt::AlignRight,
                           u"Pagina %1 di %2"_s.arg(m_page).arg(m_pageCount));
        setFont(kBodySize, false);
    }

    // Sets the painter's font in the counting run too, because ascent() reads it back from there.
    void setFont(double size, bool bold)
    {
        QFont font(reportFontFamily());
        font.setPointSizeF(size);
        font.setBold(bold);
        m_painter.setFont(font);
    }

    // Measured against the PDF writer, not the screen: at its 72 dots per inch the result is in
    // points, the unit of the layout.
    double ascent() const { return QFontMetricsF(m_painter.font(), &m_writer).ascent(); }
    // Builds its own font in regular weight, so the result does not depend on what the painter has
    // set; page breaks rest on this.
    double lineHeight(double size) const
    {
        QFont font(reportFontFamily());
        font.setPointSizeF(size);
        return QFontMetricsF(font, &m_writer).height();
    }
    double rowHeight() const { return lineHeight(kBodySize) * 1.3; }

    QPdfWriter& m_writer;
    QPainter& m_painter;
    QString m_footer;
    bool m_draw = true;
    int m_pageCount = 1;
    double m_width = 0.0;
    double m_bottom = 0.0;
    // Top of the next free line, in points from the top of the page; it grows downwards and goes
    // back to kMargin on a new page.
    double m_y = 0.0;
    // Starts at 1 and rises at each break, so after the counting run it equals the number of
    // pages.
    int m_page = 1;
};

// A text supplied with the data takes precedence over the sentence chosen by source; a source
// without a case here gives an empty note.
QString sourceNote(const ReportData& data)
{
    if (!data.valuesSourceText.empty()) {
        return text(data.valuesSourceText);
    }
    switch (data.source) {
    case ValueSource::Grid:
        return u"Valori al sito: media dei quattro nodi pesata con l'inverso delle distanze."_s;
    case ValueSource::NearestPoint:
        return u"Il sito coincide con il nodo 1: valgono i suoi valori."_s;
    case ValueSource::RegionTable:
        return u"Regione Sardegna: valori fissi della regione, i nodi non intervengono."_s;
    case ValueSource::Island:
        // Both texts go into a single arg call, which replaces the markers in one pass: a "%2"
        // inside the island's name would stay as it is.
        return u"Valori costanti per l'isola (NTC 2008, Allegato B, Tabella 2): %1, gruppo %2; "
               u"i nodi del reticolo non intervengono."_s.arg(text(data.island),
                                                              text(data.islandGroup));
    }
    return {};
}

// The project lines that hold a text, and the date.
std::vector<std::pair<QString, QString>> projectRows(const common::ProjectData& p)
{
    std::vector<std::pair<QString, QString>> rows;
    const std::pair<QString, QString> all[] = {
        {u"Committente"_s, p.client},
        {u"Opera"_s, p.work},
        {u"Progettista"_s, p.designer},
        {u"Località/Note"_s, p.notes},
    };
    // A text made up of blanks counts as empty, but one that is kept is printed as typed, with its
    // outer blanks.
    for (const auto& row : all) {
        if (!row.second.trimmed().isEmpty()) {
            rows.push_back(row);
        }
    }
    if (p.date.isValid()) {
        rows.push_back({u"Data"_s, p.date.toString(u"dd/MM/yyyy"_s)});
    }
    return rows;
}

// A municipality's province and region, or typed coordinates; the datum in both cases.
std::vector<std::pair<QString, QString>> siteRows(const ReportData& data)
{
    std::vector<std::pair<QString, QString>> rows;
    if (!data.municipality.empty()) {
        rows.push_back({u"Comune"_s, text(data.municipality)});
        if (!data.province.empty()) {
            rows.push_back({u"Provincia"_s, text(data.province)});
        }
    } else {
        rows.push_back({u"Sito"_s, u"coordinate digitate"_s});
    }
    // Outside the branch above, so a region is also shown for typed coordinates when it is known.
    if (!data.region.empty()) {
        rows.push_back({u"Regione"_s, text(data.region)});
    }
    if (data.source == ValueSource::Island) {
        rows.push_back(
            {u"Isola"_s, u"%1, gruppo %2"_s.arg(text(data.island), text(data.islandGroup))});
    }
    rows.push_back({u"Latitudine [°]"_s, orDash(data.latitude)});
    rows.push_back({u"Longitudine [°]"_s, orDash(data.longitude)});
    if (!data.datum.empty()) {
        rows.push_back({u"Datum delle coordinate"_s, text(data.datum)});
    }
    return rows;
}

// The two maps side by side at one height, the whole grid on the left.
void paintMaps(QPainter& painter, const QRectF& area, const ReportData& data)
{
    // A common height h has to satisfy h * gridRatio + gap + h * localRatio <= width, and must not
    // exceed the area's height. With ratios 1.0 and 1.5 in an area of 499 by 180, the width would
    // allow 487 / 2.5 = 194.8, so the height of 180 decides and the maps are 180 and 270 wide.
    // Both images must be non-null, as their heights are divisors.
    const double gap = 12.0;
    const double gridRatio = static_cast<double>(data.gridMap.width()) / data.gridMap.height();
    const double localRatio = static_cast<double>(data.localMap.width()) / data.localMap.height();
    const double height = std::min(area.height(), (area.width() - gap) / (gridRatio + localRatio));
    const QRectF left(area.left(), area.top(), height * gridRatio, height);
    const QRectF right(left.right() + gap, area.top(), height * localRatio, height);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(left, data.gridMap);
    painter.drawImage(right, data.localMap);
    QPen frame(QColor(0x80, 0x80, 0x80));
    frame.setWidthF(0.5);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(left);
    painter.drawRect(right);
    painter.restore();
}

// Runs once to count and once to draw, so it must make the same calls with the same heights both
// times. `painter` is used just inside the block callbacks, which are skipped while counting;
// drawing with it directly would put ink on the page in the counting run.
void writeContent(PageWriter& page, QPainter& painter, const ReportData& data)
{
    page.title(u"Relazione"_s, u"Azione sismica di progetto secondo le NTC 2008"_s);

    const auto project = projectRows(data.project);
    // Here and below, 14 points per row is an estimate for keeping the heading with its rows; the
    // rows themselves advance by their measured height.
    page.heading(u"Progetto"_s, static_cast<double>(project.size()) * 14.0);
    page.pairs(project);

    const auto site = siteRows(data);
    page.heading(u"Sito"_s, static_cast<double>(site.size()) * 14.0);
    page.pairs(site);

    // Both images are needed, because paintMaps divides by the height of each.
    const bool hasMaps = !data.gridMap.isNull() && !data.localMap.isNull();
    if (hasMaps) {
        // Ten points more than the block below, so the block does not break away from its heading.
        page.heading(u"Posizione del sito"_s, 190.0);
        page.block(180.0, [&](const QRectF& area) { paintMaps(painter, area, data); });
        page.paragraph(
            data.source == ValueSource::Island
                ? u"A sinistra il reticolo di riferimento e il sito (in rosso); a destra "
                  u"l'isola e il sito."_s
                : u"A sinistra il reticolo di riferimento e il sito (in rosso); a destra i "
                  u"dintorni del sito con i quattro nodi usati."_s);
    }

    const SiteConditions& c = data.spectra.conditions;
    std::vector<std::pair<QString, QString>> situation{
        {u"Vita nominale VN [anni]"_s, orDash(data.nominalLife)},
        {u"Classe d'uso"_s, orDash(data.classOfUse)},
    };
    // The report covers all four limit states; the one shown in the window is only a note.
    if (!data.limitState.empty()) {
        situation.push_back({u"Stato limite scelto"_s, text(data.limitState)});
    }
    situation.push_back({u"Categoria di sottosuolo"_s, text(soilText(c.soil))});
    situation.push_back({u"Categoria topografica"_s, text(topographyText(c.topography))});
    // On flat ground (T1) the relative height plays no part.
    if (c.topography != TopographyCategory::T1) {
        // An absent ratio is printed as the top of the relief rather than as a dash.
        situation.push_back({u"Quota relativa h/H"_s, c.relativeHeight
                                                          ? number(*c.relativeHeight, 2)
                                                          : u"sommità del rilievo"_s});
    }
    situation.push_back({u"Smorzamento viscoso ξ [%]"_s, number(c.dampingPercent, 1)});
    situation.push_back(
        {u"Fattore di struttura q (componente orizzontale)"_s, number(data.spectra.factors.q, 2)});
    situation.push_back({u"Fattore di struttura q (componente verticale)"_s,
                         number(data.spectra.factors.qVertical, 2)});
    page.heading(u"Situazione di progetto"_s, static_cast<double>(situation.size()) * 14.0);
    page.pairs(situation);

    if (data.source == ValueSource::Island) {
        page.heading(u"Origine dei valori"_s, 2 * 14.0);
        page.paragraph(sourceNote(data));
        page.heading(u"Valori tabulati del gruppo %1"_s.arg(text(data.islandGroup)), 4 * 14.0);
        std::vector<QStringList> rows;
        // The index i is the limit state, shared by data.states and the tabulated values, so both
        // must be in the same order. ag is held in tenths of g: 0.26297 is divided by 10 and
        // printed as 0.026297, where six decimals keep each of its digits.
        for (std::size_t i = 0; i < 4; ++i) {
            for (const TabulatedValues& v : data.islandTabulated[i]) {
                rows.push_back({text(limitStateText(data.states[i].state)),
                                QString::number(v.periodYears),
                                number(static_cast<double>(v.ag) / 10.0, 6), number(v.F0, 4),
                                number(v.Tc, 5)});
            }
        }
        page.table({u"Stato limite"_s, u"TR [anni]"_s, u"ag [g]"_s, u"F0"_s, u"Tc* [s]"_s}, rows,
                   {1.1, 1.0, 1.1, 1.0, 1.0});
    } else {
        page.heading(u"Nodi del reticolo più vicini"_s, 6 * 14.0);
        std::vector<QStringList> nodeRows;
        for (int k = 0; k < data.nodeCount; ++k) {
            const ReportNode& n = data.nodes[static_cast<std::size_t>(k)];
            // Nodes are numbered from 1 in list order. The table of tabulated values uses the same
            // numbers, and the note for a site that coincides with "nodo 1" means the first entry.
            // With the region's fixed values the nodes carry no weight, hence the dash.
            nodeRows.push_back(
                {QString::number(k + 1), QString::number(n.code), number(n.latitudeDeg, 5),
                 number(n.longitudeDeg, 5), number(n.distanceKm, 3),
                 data.source == ValueSource::RegionTable ? u"-"_s : number(n.weight, 4)});
        }
        page.table({u"Nodo"_s, u"Codice"_s, u"Latitudine [°]"_s, u"Longitudine [°]"_s,
                    u"Distanza [km]"_s, u"Peso"_s},
                   nodeRows, {0.7, 1.2, 1.4, 1.4, 1.3, 1.0});
        page.paragraph(sourceNote(data));
    }

    // Limited to the two sources whose values come from the nodes; for a region or an island the
    // node values would not explain the result.
    if (data.source == ValueSource::Grid || data.source == ValueSource::NearestPoint) {
        page.heading(u"Valori tabulati dei nodi"_s, 4 * 14.0);
        std::vector<QStringList> rows;
        for (std::size_t i = 0; i < 4; ++i) {
            for (int k = 0; k < data.nodeCount; ++k) {
                const ReportNode& n = data.nodes[static_cast<std::size_t>(k)];
                // The grid table holds ag [g/10] 0.26297, F0 2.4951, Tc* 0.17895: every digit is
                // shown, so the rows can be checked against the published table.
                for (const TabulatedValues& v : n.tabulated[i]) {
                    rows.push_back({text(limitStateText(data.states[i].state)),
                                    QString::number(k + 1), QString::number(n.code),
                                    QString::number(v.periodYears),
                                    number(static_cast<double>(v.ag) / 10.0, 6), number(v.F0, 4),
                                    number(v.Tc, 5)});
                }
            }
        }
        page.table({u"Stato limite"_s, u"Nodo"_s, u"Codice"_s, u"TR [anni]"_s, u"ag [g]"_s, u"F0"_s,
                    u"Tc* [s]"_s},
                   rows, {1.1, 0.7, 1.1, 1.0, 1.1, 1.0, 1.0});
    }

    page.heading(u"Valori interpolati al sito"_s, 6 * 14.0);
    std::vector<QStringList> stateRows;
    for (const ReportLimitState& s : data.states) {
        // Apart from the name of the limit state, these values arrive as finished texts and are
        // printed without further rounding.
        stateRows.push_back({text(limitStateText(s.state)), text(s.VR), text(s.PVR), text(s.TR),
                             text(s.agMs2), text(s.agG), text(s.F0), text(s.TcStar)});
    }
    page.table({u"Stato limite"_s, u"VR [anni]"_s, u"PVR"_s, u"TR [anni]"_s, u"ag [m/s²]"_s,
                u"ag/g"_s, u"F0"_s, u"Tc* [s]"_s},
               stateRows, {1.2, 1.0, 0.8, 1.0, 1.1, 1.0, 1.0, 1.0});

    // The same component selects the heading, the chart, the note below it and the key values, so
    // the four agree.
    const bool horizontal = data.chartComponent == Component::Horizontal;
    page.heading(horizontal ? u"Spettri di risposta, componente orizzontale"_s
                            : u"Spettri di risposta, componente verticale"_s,
                 300.0);
    page.block(290.0, [&](const QRectF& area) {
        QFont font(reportFontFamily());
        font.setPointSizeF(8);
        painter.setFont(font);
        paintSpectraChart(painter, area, data.spectra, data.chartComponent);
    });
    // With q = 1 no design curve is drawn, and the note must not promise dashed lines.
    bool hasDesignCurves = false;
    for (const SpectrumCurve& curve : spectrumCurves(data.spectra, data.chartComponent)) {
        hasDesignCurves = hasDesignCurves || curve.isDesign;
    }
    page.paragraph(hasDesignCurves
                       ? u"Linee continue: spettri elastici; tratteggiate: spettri di progetto "
                         u"degli stati limite ultimi (η = 1/q)."_s
                       : u"Spettri elastici dei quattro stati limite (q = 1)."_s);
    const KeyValueTable keys = keyValueTable(data.spectra, data.chartComponent);
    QStringList header;
    for (const std::string& h : keys.header) {
        header << text(h);
    }
    std::vector<QStringList> keyRows;
    for (const auto& row : keys.rows) {
        QStringList cells;
        for (const std::string& cell : row) {
            cells << text(cell);
        }
        keyRows.push_back(cells);
    }
    // Thirteen weights for the thirteen columns of keyValueTable; a column added there needs a
    // weight here, or it is not drawn. They add up to 14.3, which gives the first column about 70
    // of 499 points and a column of weight 1 about 35, hence the smaller font.
    page.table(header, keyRows, {2.0, 1, 1, 1.1, 1, 1, 1, 1, 1.1, 1.1, 1.1, 1, 0.9}, 7.5);

    page.heading(u"Programma e dati"_s, 3 * 14.0);
    page.pairs({
        {u"Versione del programma"_s, u"Velmaro "_s + text(data.programVersion)},
        {u"Database"_s, orDash(data.databaseName)},
        {u"Checksum SHA-256 del database"_s, u""_s},
    });
    // On a line of its own because the value column of pairs starts halfway across the page, which
    // leaves little room for a long checksum.
    page.paragraph(text(data.databaseChecksum));
}

} // namespace

// Returns WriteFailed with the path and a reason when the file cannot be opened, the PDF cannot be
// started or the commit fails. In these cases a file already at `pdfFile` keeps its content.
common::Expected<void> writeRelazione(const ReportData& data, const std::filesystem::path& pdfFile)
{
    (void)loadReportFonts();
    // QSaveFile writes to a temporary file and puts it in the target's place on commit, so a
    // report that stops halfway does not overwrite an earlier one.
    QSaveFile file(pathQString(pdfFile));
    if (!file.open(QIODevice::WriteOnly)) {
        return common::makeError(common::ErrorCode::WriteFailed,
                                 pathText(pdfFile) + ": " + file.errorString().toStdString());
    }
    {
        // The enclosing scope makes sure that the painter and then the writer are gone before the
        // commit, so neither can still write to the file.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // With zero margins the painter's origin is the corner of the sheet, as PageWriter assumes
        // when it adds kMargin itself.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        // One device unit is one point, so the layout is written in points.
        writer.setResolution(72);
        writer.setTitle(u"Relazione"_s);
        writer.setCreator(u"Velmaro "_s + text(data.programVersion));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return common::makeError(common::ErrorCode::WriteFailed,
                                     pathText(pdfFile) + ": the PDF could not be started");
        }
        const QString footer = u"Velmaro "_s + text(data.programVersion) + u" · "_s
                               + orDash(data.databaseName) + u"\nSHA-256 "_s
                               + text(data.databaseChecksum);
        // The layout once without ink to count the pages, then for real.
        PageWriter count(writer, painter, footer, false, 1);
        writeContent(count, painter, data);
        // Takes the total from the counting run, which has to be complete by now. It sets its own
        // position and font, so nothing carries over from that run.
        PageWriter page(writer, painter, footer, true, count.page());
        writeContent(page, painter, data);
        page.finish();
        // Ending the painter writes out the rest of the PDF, so it has to come before the commit.
        painter.end();
    }
    // Also fails when an earlier write to the file went wrong, for example on a full disk, so
    // errors during drawing are reported here.
    if (!file.commit()) {
        return common::makeError(common::ErrorCode::WriteFailed,
                                 pathText(pdfFile) + ": " + file.errorString().toStdString());
    }
    return {};
}

} // namespace velmaro::spectra
