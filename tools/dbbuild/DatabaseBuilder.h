#pragma once

#include "common/Expected.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmaro::tools {

// The CSV files of the data folder that a database is built from, in the order they are read.
inline constexpr std::array<std::string_view, 4> kDataFiles{"regions.csv", "provinces.csv",
                                                            "comuni.csv", "grid.csv"};

// The CSV files of the islands' constant values (Allegato B, Tabella 2), their outlines and the
// comuni on them; a database may be built without them.
inline constexpr std::array<std::string_view, 3> kIslandFiles{"islands.csv", "island_outlines.csv",
                                                              "island_comuni.csv"};

// The coastline drawn under the maps (`ring,lon,lat`); a database may be built without it.
inline constexpr std::string_view kCoastFile = "coast_italy.csv";

// Builds the program's database (an SQLite file) from the CSV files of `dataDir`: the tables
// "Tabella regioni", "Tabella province", "Tabella comuni" and "Tabella mappatura sismica"; rows
// in file order, the grid's "ID" the row number and "Codice" the node ID, ag in tenths of g as
// given. The catalogue's "ID" columns must be the row numbers 1, 2, 3 … and every province and
// region number must name a row. At most 32767 rows per table.
//
// After them, when the island files are there: "Tabella isole" (islands.csv: every group gives
// each of the nine periods once), "Tabella contorni isole" (island_outlines.csv: closed rings of
// WGS84 degrees, each ring's rows together, every group one of islands.csv, an island in one
// group) and "Tabella comuni isole" (island_comuni.csv). Without islands.csv or
// island_outlines.csv no island table is written; without island_comuni.csv only that list is
// left out. Last, when kCoastFile is there, "Tabella costa" ("ID", "Anello", "Longitudine",
// "Latitudine": the points of the coastline's lines in file order). Each missing island file gives
// one line in `notes` (when given) saying so and what follows from it; `notes` is only filled on
// success.
//
// The file is built under a temporary name in the folder of `outFile` and renamed into place
// only when complete, so a failure leaves no new file and an existing `outFile` untouched. On
// failure the error detail is one line: "<csv file>:<line>:<column>: <reason>" for bad content
// (a missing column, a value that is not a number, a row with too few or too many fields, a bad
// quote, a broken numbering, an unclosed ring, an unknown group), "<file>: <reason>" for a file
// that cannot be read or written.
common::Expected<void> buildDatabase(const std::filesystem::path& dataDir,
                                     const std::filesystem::path& outFile,
                                     std::vector<std::string>* notes = nullptr);

} // namespace velmaro::tools
