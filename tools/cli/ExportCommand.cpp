#include "tools/cli/ExportCommand.h"

#include "velmaro/export/SpreadsheetExport.h"

#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include "tools/cli/Arguments.h"
#include "tools/cli/ResultWriter.h"
#include "tools/cli/SiteOptions.h"
#include "tools/cli/SiteSession.h"

namespace velmaro::cli {

namespace {

const std::string kHelp =
    std::string(
        "Usage: velmaro-cli export (--lat TEXT --lon TEXT [--region TEXT] | --comune TEXT)\n"
        "                   [--vn 10|50|100] [--cu I|II|III|IV] [--database PATH]\n"
        "                   --out FILE.xlsx\n"
        "\n"
        "Writes a filled copy of the template Modelli/Excel/Velmaro.xlsx of the program\n"
        "folder: the site, VN, CU and ag, F0, Tc* of the four limit states, in the cells\n"
        "the window's \"Esporta in Excel\" fills. FILE must not exist; it is not opened.\n"
        "\n")
    + std::string(kSiteOptionsHelp) + "  --out FILE           the workbook to write (.xlsx)\n";

// The window as the export sees it, over one resolved site: each limit-state selection runs
// the site computation, starting from "SLV" as the window does after start-up.
class SessionPanel final : public exporting::LimitStatePanel
{
public:
    SessionPanel(SiteSession& session, ResolvedSite site, std::string vn, std::string cu)
        : m_session(session)
        , m_site(std::move(site))
        , m_vn(std::move(vn))
        , m_cu(std::move(cu))
    {
        selectLimitState("SLV");
    }

    std::string agMs2() const override { return m_output.agMs2; }
    std::string nominalLife() const override { return m_vn; }
    std::string useClass() const override { return m_cu; }
    std::string limitState() const override { return m_limitState; }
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
    specs.push_back({"--out"});
    auto parsed = parseOptions(context.arguments, specs);
    if (!parsed) {
        return failBadArguments(context, parsed.error().detail);
    }
    if (parsed->has("--limit-state")) {
        return failBadArguments(context, "the workbook always holds the four limit states");
    }
    const std::optional<std::string> out = parsed->value("--out");
    if (!out || out->empty()) {
        return failBadArguments(context, "--out FILE.xlsx is missing");
    }
    auto request = siteRequestFrom(*parsed, context.programFolder);
    if (!request) {
        return failBadArguments(context, request.error().detail);
    }
    int status = kExitOk;
    auto opened = openRequestedSite(context, *request, status);
    if (!opened) {
        return status;
    }
    auto& [session, site] = *opened;
    SessionPanel panel(session, site, request->vn, request->cu);
    const exporting::ExportOutcome outcome = exporting::exportToFile(
        panel, exporting::templateFileOf(context.programFolder), std::filesystem::path(*out));
    if (panel.databaseError()) {
        // Values read while the database failed are no export.
        if (outcome.isWritten()) {
            std::error_code ec;
            std::filesystem::remove(outcome.file, ec);
        }
        return failDatabase(context, request->database.string() + ": " + *panel.databaseError());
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
    context.out << outcome.file.string() << '\n';
    return kExitOk;
}

} // namespace

Command exportCommand()
{
    return Command{"export", "the filled template workbook of one site, written to --out", kHelp,
                   &run};
}

} // namespace velmaro::cli
