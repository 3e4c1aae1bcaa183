/*
 * Times one spreadsheet export at a fixed site, from the call to the finished outcome, with the
 * real engine behind the panel. The exporter sees only the panel interface: selecting a limit
 * state there reruns the computation, and the other getters return what that run used or produced.
 * Clean-up between exports is kept out of the measured time.
 */
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/export/SpreadsheetExport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench/support/RealDatabase.h"

namespace {

namespace fs = std::filesystem;
using namespace velmaro;

using velmaro::bench::realDatabase;

// The window after a site was typed: each selection of a limit state runs the computation.
class EnginePanel final : public exporting::LimitStatePanel
{
public:
    EnginePanel(const engine::HazardGrid& grid, const fs::path& database)
        : m_computer(grid, database)
    {
        // Fills the output before the first getter is read; otherwise the acceleration text and
        // the site result would still be default values.
        selectLimitState("SLV");
    }
    std::string agMs2() const override { return m_output.agMs2; }
    std::string nominalLife() const override { return m_input.nominalLife; }
    std::string useClass() const override { return m_input.useClass; }
    std::string limitState() const override { return m_input.limitState; }
    void selectLimitState(const std::string& text) override
    {
        // The input changes before the computation, so the limit state and the results reported
        // afterwards belong together.
        m_input.limitState = text;
        m_output = m_computer.Calcola(m_input);
    }
    engine::SiteResult siteResult() const override { return m_output.site; }
    std::string siteName() const override { return "L'Aquila (AQ)"; }

private:
    engine::SiteComputer m_computer;
    engine::SiteInput m_input{"13.392", "42.354", "Abruzzo", "50", "II", "SLV"};
    engine::SiteOutput m_output;
};

// Reports success without starting a program, so the export can reach its Opened status.
class NoOpener final : public exporting::WorkbookOpener
{
public:
    bool open(const fs::path& /*file*/) override { return true; }
};

void clickToFileWritten(benchmark::State& state)
{
    if (realDatabase().empty()) {
        state.SkipWithError("no real data");
        return;
    }
    const fs::path program = VELMARO_PROGRAM_DIR;
    if (!fs::exists(exporting::templateFileOf(program))) {
        state.SkipWithError("no template in the program folder");
        return;
    }
    const engine::HazardGrid grid = engine::loadHazardGrid(realDatabase());
    EnginePanel panel(grid, realDatabase());
    const fs::path work = realDatabase().parent_path() / "work";
    // Removes what an interrupted earlier run may have left in the work folder.
    fs::remove_all(work);
    NoOpener opener;
    auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        const exporting::ExportOutcome outcome =
            exporting::exportAndOpen(panel, program, work, opener, now);
        state.PauseTiming();
        if (outcome.status != exporting::ExportStatus::Opened) {
            state.SkipWithError(outcome.detail.c_str());
            break;
        }
        fs::remove(outcome.file);
        // The export time is advanced by hand, not read from the clock: three exports get start,
        // start + 1 s and start + 2 s, however fast they run.
        now += std::chrono::seconds(1);
        state.ResumeTiming();
    }
    fs::remove_all(work);
}
BENCHMARK(clickToFileWritten)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
