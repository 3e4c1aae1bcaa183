#pragma once

#include "common/Expected.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteResult.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace velmaro::engine {

// The texts of the window's controls that a site computation reads, exactly as they stand.
struct SiteInput
{
    std::string text1;  // longitude as typed, decimal degrees
    std::string text2;  // latitude as typed, decimal degrees
    std::string text15; // region of the chosen municipality ("Sardegna" has fixed values)
    std::string combo1; // nominal life: "10", "50", "100" or empty
    std::string combo2; // class of use: "I ", "II", "III", "IV" or empty
    std::string combo3; // limit state: "SLO", "SLD", "SLV", "SLC" or empty
};

// The texts a site computation writes back, empty where the box stays empty, plus its state.
struct SiteOutput
{
    std::string text3, text4, text5;            // VR, PVR, TR
    std::string text6, text7, text8, text9;     // nearest point: code, longitude, latitude, km
    std::string text10, text11, text12, text13; // ag [m/s2], F0, Tc* [s], ag/g
    SiteResult site;
    float distanceKm[5] = {0, 0, 0, 0, 0}; // d1..d4 of the four nearest points (element 0 unused)
    bool drawRequested = false;            // the computation ended by redrawing the maps
    // Set when the per-period values could not be read (file, table or column missing): the run
    // then ended with the parameter boxes empty.
    std::optional<common::Error> databaseError;
};

class SpectralSource;
class NearestPointIndex;

// Runs the site computation of the main window on a loaded grid. The per-period values are read
// from the database file at every run, so a file replaced between two runs is read afresh; a
// connection is kept only while the file is provably the same (identity and modification time).
// Not thread-safe: one computer per thread.
class SiteComputer
{
public:
    SiteComputer(const HazardGrid& grid, std::filesystem::path databaseFile);
    // The same with a source made beforehand (loadGridWithValues), whose reading is reused.
    SiteComputer(const HazardGrid& grid, std::unique_ptr<SpectralSource> source);
    ~SiteComputer();
    SiteComputer(const SiteComputer&) = delete;
    SiteComputer& operator=(const SiteComputer&) = delete;

    // Reads the site and the design situation from the texts, finds the four nearest points,
    // and yields every text of the result boxes. Never throws. Text7 and Text8 come with "."
    // as decimal mark; the coincident-site test compares the typed texts with those "." forms.
    SiteOutput Calcola(const SiteInput& input);

    const HazardGrid& grid() const { return m_grid; }

private:
    const HazardGrid& m_grid;
    std::unique_ptr<SpectralSource> m_source;
    std::unique_ptr<NearestPointIndex> m_index;
    // The site texts of the last run and what they gave, so the next run at the same site (the
    // four limit states of an export or a batch row) skips the search.
    struct LastSite;
    std::unique_ptr<LastSite> m_last;
};

} // namespace velmaro::engine
