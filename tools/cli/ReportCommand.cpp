/*
 * Provides the report command: turns the options into one site and one set of spectra settings,
 * has the report data gathered for them, and writes that data as a PDF. Control runs straight down
 * one function, where each step uses the result of the step before and the first failure returns
 * its own message and status. The option checks come before the site is opened, and the Qt
 * application is created only after that, so a refused command line starts neither.
 */
#include "tools/cli/ReportCommand.h"

#include "common/PathText.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/spectra/report/Relazione.h"
#include "velmaro/spectra/report/ReportData.h"

#include <QDate>
#include <QGuiApplication>

#include <memory>
#include <ostream>
#include <string>

#include "tools/cli/ProjectOptions.h"
#include "tools/cli/SiteOptions.h"
#include "tools/cli/SiteSession.h"
#include "tools/cli/SpectrumCommand.h"

namespace velmaro::cli {

namespace {

// The shared option texts are joined in, while --component and --out are described here by hand
// and must stay in step with the two specs that the run function adds itself.
const std::string kHelp =
    std::string(
        "Usage: velmaro-cli report (--lat TEXT --lon TEXT [--region TEXT] | --comune TEXT)\n"
        "                   [--vn 10|50|100] [--cu I|II|III|IV] [--database PATH]\n"
        "                   [SPECTRA OPTIONS] [PROJECT OPTIONS]\n"
        "                   [--component horizontal|vertical] --out FILE.pdf\n"
        "\n"
        "Writes the report \"Relazione\" of one site as PDF: the site, the design situation, the\n"
        "four nearest grid points with their distances, weights and tabulated values, the values\n"
        "of the four limit states, the spectra chart and table of the chosen component, the\n"
        "program version and the SHA-256 of the database. The file is replaced only when the\n"
        "new one is complete.\n"
        "\n")
    + std::string(kSiteOptionsHelp) + std::string(kSpectraOptionsHelp)
    + std::string(kProjectOptionsHelp)
    + "  --component C        horizontal (default) or vertical, for the chart and table\n"
      "  --out FILE           the PDF file to write\n";

// Qt's own notes about the environment ("XDG_RUNTIME_DIR not set") are not the tool's messages;
// only its critical and fatal ones still reach standard error.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Debug, info and warning messages fall through and are dropped.
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        qt_message_output(type, context, message);
    }
}

// Fonts need a GUI application; the tool runs without a display.
std::unique_ptr<QGuiApplication> guiApplication()
{
    // A null result means that an application already exists and belongs to someone else, so the
    // caller has nothing to destroy.
    if (QCoreApplication::instance() != nullptr) {
        return nullptr;
    }
    // Installed before the application is constructed, so that notes from its start-up are
    // filtered too. The handler stays in place afterwards.
    qInstallMessageHandler(quietMessages);
#ifndef Q_OS_WIN
    // Windows' own platform works without showing a window; elsewhere there may be no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // The platform is chosen while the application is constructed, so this must come first. A
        // value that the user has set is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#endif
    // QGuiApplication keeps a reference to argc and uses argv for its whole life, so these are
    // static: plain locals would be gone once this function returns.
    static int argc = 1;
    static char name[] = "velmaro-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

int run(CommandContext& context)
{
    std::vector<OptionSpec> specs = siteAndSpectraOptionSpecs();
    const std::vector<OptionSpec> project = projectOptionSpecs();
    specs.insert(specs.end(), project.begin(), project.end());
    specs.push_back({"--component"});
    specs.push_back({"--out"});
    auto parsed = parseOptions(context.arguments, specs);
    if (!parsed) {
        return failBadArguments(context, parsed.error().detail);
    }
    // Refused with a message instead of being ignored: the input below is built with an empty
    // limit state.
    if (parsed->has("--limit-state")) {
        return failBadArguments(context, "the report always covers the four limit states");
    }
    // A missing --out and an empty one end in the same error.
    const std::string out = parsed->value("--out").value_or("");
    if (out.empty()) {
        return failBadArguments(context, "--out FILE.pdf is missing");
    }
    auto spectraRequest = spectraRequestFrom(*parsed, context.programFolder);
    if (!spectraRequest) {
        return failBadArguments(context, spectraRequest.error().detail);
    }
    // Both references point into spectraRequest, which must stay alive and unmoved until the
    // function ends.
    const SiteRequest& request = spectraRequest->site;
    const SpectraSettings& settings = spectraRequest->settings;
    const std::string component = parsed->value("--component").value_or("horizontal");
    if (component != "horizontal" && component != "vertical") {
        return failBadArguments(context,
                                "--component \"" + component + "\" is not horizontal or vertical");
    }
    // Set by openRequestedSite when it fails, and then returned as the exit status.
    int status = kExitOk;
    auto opened = openRequestedSite(context, request, status);
    if (!opened) {
        return status;
    }
    auto& [session, site] = *opened;

    // No limit state chosen: the report runs through all four itself.
    engine::SiteInput input;
    assignSiteInput(input, site, request.vn, request.cu, "");
    spectra::ReportRequest report;
    report.municipality = site.comune;
    report.province = site.province;
    report.conditions = settings.conditions;
    report.factors = settings.factors;
    report.periods = settings.periods;
    // The text was checked above, so anything but "vertical" can only be "horizontal" here.
    report.chartComponent =
        component == "vertical" ? spectra::Component::Vertical : spectra::Component::Horizontal;
    report.programVersion = std::string(kVersionLabel);
    report.databaseFile = request.database;
    report.project = projectDataFrom(*parsed, QDate::currentDate());
    // A plain pointer into the session, valid because `opened` holds the session until the
    // function returns, after the report is written.
    report.catalogue = &session.catalogue();
    // The maps and the fonts need a GUI application.
    const std::unique_ptr<QGuiApplication> app = guiApplication();
    // Declared after the application, so the data is destroyed first, while the application still
    // exists.
    auto data = spectra::gatherReportData(session.computer(), input, report);
    if (!data) {
        return failDatabase(context, data.error().detail);
    }
    auto written = spectra::writeRelazione(*data, common::pathFromText(out));
    if (!written) {
        return failDatabase(context, written.error().detail);
    }
    return kExitOk;
}

} // namespace

Command reportCommand()
{
    return Command{"report", "the report \"Relazione\" of one site as PDF (--out FILE.pdf)", kHelp,
                   &run};
}

} // namespace velmaro::cli
