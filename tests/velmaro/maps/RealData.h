#pragma once

#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/maps/Coastline.h"

#include <filesystem>
#include <memory>
#include <string>

namespace velmaro::maps::test {

// The real grid and catalogue, loaded from a database built from the data folder once per test
// program; nothing when the data folder is absent (the caller skips).
struct RealData
{
    std::filesystem::path database;
    engine::HazardGrid grid;
    catalogue::Catalogue catalogue;
    Coastline coast;
};
const RealData* realData();

// What the window's site computation gives for a municipality (by its exact name) under
// "50", "II", "SLV", as the maps receive it.
struct RealSite
{
    engine::SiteResult site;
    std::string nearestCode;
};
RealSite realSite(const RealData& data, const std::string& municipality);
RealSite
realSiteAt(const RealData& data, const std::string& latitude, const std::string& longitude);

} // namespace velmaro::maps::test
