/*
 * Exports one site to a workbook without a window. run checks the options, opens the site's
 * session and wraps both in a SessionPanel, which plays the window's part for the exporter and
 * recomputes whenever a limit state is selected. The descriptive details are gathered from the
 * panel's first computation, before the exporter gets it. Afterwards a database error met in any
 * selection outweighs the exporter's own outcome.
 */
#include "tools/cli/ExportCommand.h"

#include "common/PathText.h"
#include "velmaro/engine/ValueSourceNote.h"
#include "velmaro/export/SpreadsheetExport.h"

#include <QDate>

#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include "tools/cli/Arguments.h"
#include "tools/cli/ProjectOptions.h"
#include "tools/cli/ResultWriter.h"
#include "tools/cli/SiteOptions.h"
#include "tools/cli/SiteSession.h"
#include "tools/cli/SpectrumCommand.h"

namespace velmaro::cli {

namespace {

// The spectra options the workbook's formulas take (its table has its own periods).
constexpr std::string_view kExportSpectraOptionsHelp =
    "  --soil A|B|C|D|E     ground category (default A)\n"
    "  --topography T1..T4  topographic category (default T1)\n"
    "  --relative-height X  h/H of the site on the relief, 0 (base) to 1 (top; default)\n"
    "  --damping XI         viscous damping in percent (default 5)\n"
    "  --q Q                behaviour factor of SLV and SLC, horizontal (default 1)\n";

// Kept at namespace scope because the Command returned by exportCommand holds only a view of this
// text; a local string would leave that view dangling.
const std::string kHelp =
    std::string(
        "Usage: velmaro-cli export (--lat TEXT --lon TEXT [--region TEXT] | --comune TEXT)\n"
        "                   [--vn 10|50|100] [--cu I|II|III|IV] [--database PATH]\n"
        "                   [SPECTRA OPTIONS] [PROJECT OPTIONS] --out FILE.xlsx\n"
        "\n"
        "Writes a filled copy of the template Modelli/Excel/Velmaro.xlsx of the program\n"
        "folder: the site (with its municipality, province and region), VN, CU, ag, F0, Tc*\n"
        "of the four limit states, the spectrum settings and the project data, in the cells\n"
        "the window's \"Esporta in Excel\" fills. FILE must not exist; it is not opened.\n"
        "\n")
    + std::string(kSiteOptionsHelp) + std::string(kExportSpectraOptionsHelp)
    + std::string(kProjectOptionsHelp) + "  --out FILE           the workbook to write (.xlsx)\n";

// Translates the parsed settings into the form the workbook takes, with soil and topography as
// text. No option for the vertical factor is accepted by this command, so qVertical keeps whatever
// spectraSettingsFrom gives without one.
common::SpectrumChoice spectrumChoiceOf(const SpectraSettings& settings)
{
    common::SpectrumChoice choice;
    choice.soil = QString::fromUtf8(spectra::soilText(settings.conditions.soil));
    choice.topography = QString::fromUtf8(spectra::topographyText(settings.conditions.topography));
    choice.relativeHeight = settings.conditions.relativeHeight;
    choice.dampingPercent = settings.conditions.dampingPercent;
    choice.q = settings.factors.q;
    choice.qVertical = settings.factors.qVertical;
    return choice;
}

// The window as the export sees it, over one resolved site: each limit-state selection runs
// the site computation, starting from "SLV" as the window does after start-up.
class SessionPanel final : public exporting::LimitStatePanel
{
public:
    // The panel copies the site but only refers to the session, which must outlive it. Selecting
    // in the constructor means that the getters and output() have a computed result from the
    // start; the members are all initialised by then.
    SessionPanel(SiteSession& session, ResolvedSite site, std::string vn, std::string cu)
        : m_session(session)
        , m_site(std::move(site))
        , m_vn(std::move(vn))
        , m_cu(std::move(cu))
    {
        selectLimitState("SLV");
    }

    // The values come from the latest selection, so the caller must select a limit state before
    // reading its figures.
    std::string agMs2() const override { return m_output.agMs2; }
    std::string nominalLife() const override { return m_vn; }
    std::string useClass() const override { return m_cu; }
    std::string limitState() const override { return m_limitState; }
    // m_output is replaced each time, while m_databaseError keeps the first failure. If SLV fails
    // and the next selection succeeds, m_output carries no error any more but databaseError()
    // still reports the one of SLV.
    void selectLimitState(const std::string& text) override
    {
        m_limitState = text;
        m_output = m_session.compute(m_site, m_vn, m_cu, m_limitState);
        if (m_output.databaseError && !m_databaseError) {
            m_databaseError = databaseErrorText(m_output);
        }
    }
    engine::SiteResult siteResult() const override { return m_output.site; }
    std::string siteName() const override { return m_site.comune; }

    const std::optional<std::string>& databaseError() const { return m_databaseError; }
    // A reference to the live result, not a snapshot: the next selectLimitState changes what it
    // shows.
    const engine::SiteOutput& output() const { return m_output; }

private:
    SiteSession& m_session;
    ResolvedSite m_site;
    std::string m_vn;
    std::string m_cu;
    std::string m_limitState;
    engine::SiteOutput m_output;
    std::optional<std::string> m_databaseError;
};

int run(CommandContext& context)
{
    std::vector<OptionSpec> specs = siteOptionSpecs();
    specs.insert(specs.end(),
                 {{"--soil"}, {"--topography"}, {"--relative-height"}, {"--damping"}, {"--q"}});
    const std::vector<OptionSpec> project = projectOptionSpecs();
    specs.insert(specs.end(), project.begin(), project.end());
    specs.push_back({"--out"});
    auto parsed = parseOptions(context.arguments, specs);
    if (!parsed) {
        return failBadArguments(context, parsed.error().detail);
    }
    // The option belongs to the shared site options, so the parser accepts it; it is refused here
    // with a reason of its own rather than silently ignored.
    if (parsed->has("--limit-state")) {
        return failBadArguments(context, "the workbook always holds the four limit states");
    }
    const std::optional<std::string> out = parsed->value("--out");
    if (!out || out->empty()) {
        return failBadArguments(context, "--out FILE.xlsx is missing");
    }
    // All option checks come before the database is opened, so a bad command line ends with status
    // 2 even when the database is unreadable too.
    auto request = siteRequestFrom(*parsed, context.programFolder);
    if (!request) {
        return failBadArguments(context, request.error().detail);
    }
    auto settings = spectraSettingsFrom(*parsed);
    if (!settings) {
        return failBadArguments(context, settings.error().detail);
    }
    // Only a starting value: when no session comes back, openRequestedSite has set the status to
    // return.
    int status = kExitOk;
    auto opened = openRequestedSite(context, *request, status);
    if (!opened) {
        return status;
    }
    // These names refer into `opened`, which owns the session, so it has to stay alive as long as
    // the panel.
    auto& [session, site] = *opened;
    SessionPanel panel(session, site, request->vn, request->cu);
    exporting::ExportDetails details;
    details.project = projectDataFrom(*parsed, QDate::currentDate());
    details.municipality = site.comune;
    // A site without a municipality gets no province either, though its region is still passed on.
    details.province = site.comune.empty() ? std::string() : site.province;
    details.region = site.region;
    details.spectrum = spectrumChoiceOf(*settings);
    // The source note and the datum are read through this reference before exportToFile runs, so
    // they describe the initial SLV computation. Read later, they would describe whichever limit
    // state was selected last.
    const engine::SiteOutput& output = panel.output();
    details.valuesSource = engine::valueSourceNote(
        output, engine::isOnNearestPoint(site.longitude, site.latitude, output));
    details.datum = engine::datumDescription(output);
    const exporting::ExportOutcome outcome =
        exporting::exportToFile(panel, exporting::templateFileOf(context.programFolder),
                                common::pathFromText(*out), details);
    // Tested before the outcome, since a failed database can leave either a written file with
    // unreliable values or an export error that is only a consequence. The user is told the cause
    // in both cases.
    if (panel.databaseError()) {
        // Values read while the database failed are no export.
        if (outcome.isWritten()) {
            // The error code form of remove does not throw. A file that cannot be removed changes
            // nothing in the report: the status is still that of the database failure.
            std::error_code ec;
            std::filesystem::remove(outcome.file, ec);
        }
        return failDatabase(context,
                            common::pathText(request->database) + ": " + *panel.databaseError());
    }
    if (outcome.status != exporting::ExportStatus::Written) {
        context.err << "velmaro-cli: " << exporting::exportMessage(outcome);
        // The developer detail says more than the message only where something failed.
        if (outcome.status != exporting::ExportStatus::NoParameters) {
            context.err << " (" << outcome.detail << ")";
        }
        context.err << '\n';
        return kExitFailure;
    }
    // The path on the standard output comes from the outcome, so a script can pick up the file
    // actually written.
    context.out << common::pathText(outcome.file) << '\n';
    return kExitOk;
}

} // namespace

Command exportCommand()
{
    return Command{"export", "the filled template workbook of one site, written to --out", kHelp,
                   &run};
}

} // namespace velmaro::cli
