#pragma once

#include "common/Expected.h"

#include <array>
#include <filesystem>
#include <string>

namespace velmaro::spectra::fixture {

// The tabulated return periods of the grid table, in years.
inline constexpr std::array<int, 9> kPeriods{30, 50, 72, 101, 140, 201, 475, 975, 2475};

// Tabulated values of fixture node `node` (0..4) at period step p (0..8), ag in tenths of g:
// every value grows with the period and differs from node to node, so a mixed-up node or period
// shows.
double agOf(int node, int p);
double f0Of(int node, int p);
double tcOf(int node, int p);

// ag (tenths of g) of the island's group at the nine periods.
inline constexpr std::array<double, 9> kIslandAg{0.61, 0.82, 0.99, 1.12, 1.29, 1.46, 2.2, 2.8, 3.7};

struct FixtureNode
{
    long code;
    double lat, lon;
};

// Four nodes around 42.0 N 13.0 E (codes 20001 to 20004) and one far north (20005).
inline constexpr std::array<FixtureNode, 5> kNodes{{{20001, 42.00, 13.00},
                                                    {20002, 42.00, 13.07},
                                                    {20003, 42.05, 13.00},
                                                    {20004, 42.05, 13.07},
                                                    {20005, 45.50, 9.00}}};

// Builds "Database.mdb" in `folder` from small CSV files with the project's own builder: the
// regions Abruzzo and Sardegna, the provinces L'Aquila (AQ) and Cagliari (CA), the municipality
// "Prova" (AQ) at 42.02 N 13.03 E and the five nodes, and the island "Scoglio" of group "E"
// (lon 13.20..13.25, lat 42.00..42.05) with ag kIslandAg, F0 2.50 + 0.01 and Tc* 0.300 + 0.001
// per period step. Returns the database file.
common::Expected<std::filesystem::path> buildFixtureDatabase(const std::filesystem::path& folder);

void writeText(const std::filesystem::path& file, const std::string& text);
std::string readText(const std::filesystem::path& file);

} // namespace velmaro::spectra::fixture
