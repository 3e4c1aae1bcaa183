#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/RealDatabase.h"
#include "tools/cli/Commands.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLimitStates[] = {"SLO", "SLD", "SLV", "SLC"};

using velmaro::bench::realDatabase;

std::string csvField(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

// Every municipality four times, once per limit state: by list text, or by its coordinates;
// the whole list `repeat` times.
std::string batchInput(bool byMunicipality, int repeat)
{
    std::string input =
        byMunicipality ? "comune,vn,cu,limit_state\n" : "lat,lon,vn,cu,limit_state,region\n";
    sqlite3* db = nullptr;
    sqlite3_open_v2(realDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT c.\"Comune\" || ' (' || p.\"Sigla\" || ')', c.\"Latitudine\", "
                       "c.\"Longitudine\", r.\"Regione\" FROM \"Tabella comuni\" c "
                       "JOIN \"Tabella province\" p ON p.\"ID\" = c.\"Provincia\" "
                       "JOIN \"Tabella regioni\" r ON r.\"ID\" = p.\"Regione\" ORDER BY c.rowid",
                       -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const auto text = [&](int c) {
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(rows, c)));
        };
        for (const char* limitState : kLimitStates) {
            if (byMunicipality) {
                input += csvField(text(0)) + ",50,II," + limitState + "\n";
            } else {
                input += text(1) + "," + text(2) + ",50,II," + limitState + "," + csvField(text(3))
                         + "\n";
            }
        }
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    const std::string rowsOnce = input.substr(input.find('\n') + 1);
    for (int i = 1; i < repeat; ++i) {
        input += rowsOnce;
    }
    return input;
}

// Output that is formatted in full and then dropped.
class Discard : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// One whole "velmaro-cli batch" run: database opened, grid and catalogue loaded, every row
// computed and written. Items are site-states (rows of the input).
void batch(benchmark::State& state, bool byMunicipality, const char* format, int repeat, int jobs)
{
    if (realDatabase().empty()) {
        state.SkipWithError("no real data");
        return;
    }
    const std::string input = batchInput(byMunicipality, repeat);
    const std::size_t rows =
        static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) - 1;
    const int threads = jobs > 0 ? jobs : static_cast<int>(std::thread::hardware_concurrency());
    const std::vector<std::string> arguments{
        "batch", "--database", realDatabase().string(), "--format",
        format,  "--jobs",     std::to_string(threads)};
    Discard sink;
    std::ostream out(&sink);
    std::ostringstream err;
    for (auto _ : state) {
        std::istringstream in(input);
        const int status = velmaro::cli::runCli(arguments, in, out, err, fs::path());
        if (status != velmaro::cli::kExitOk) {
            state.SkipWithError(err.str().c_str());
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["jobs"] = static_cast<double>(threads);
}
BENCHMARK_CAPTURE(batch, by_municipality_csv, true, "csv", 1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(batch, by_municipality_jsonl, true, "jsonl", 1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(batch, by_coordinates_csv, false, "csv", 1, 1)->Unit(benchmark::kMillisecond);
// Ten times the list: the loading of the database counts a tenth as much, which shows the rate
// of the rows themselves; on one thread, then on 2, 4 and every core (wall time, so the rate is
// that of the whole machine: run it with that many quiet cores).
BENCHMARK_CAPTURE(batch, by_municipality_csv_10x, true, "csv", 10, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(batch, by_municipality_csv_10x_jobs2, true, "csv", 10, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(batch, by_municipality_csv_10x_jobs4, true, "csv", 10, 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(batch, by_municipality_csv_10x_jobs_all, true, "csv", 10, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One site by municipality, four limit states, as one "velmaro-cli --comune" run does it.
void singleSite(benchmark::State& state)
{
    if (realDatabase().empty()) {
        state.SkipWithError("no real data");
        return;
    }
    const std::vector<std::string> arguments{"--comune", "L'Aquila (AQ)", "--database",
                                             realDatabase().string()};
    Discard sink;
    std::ostream out(&sink);
    std::ostringstream err;
    std::istringstream in;
    for (auto _ : state) {
        benchmark::DoNotOptimize(velmaro::cli::runCli(arguments, in, out, err, fs::path()));
    }
}
BENCHMARK(singleSite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
