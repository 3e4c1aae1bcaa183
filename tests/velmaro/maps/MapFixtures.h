#pragma once

#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteResult.h"
#include "velmaro/maps/MapScene.h"
#include "velmaro/maps/MapView.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmaro::maps::test {

struct Node
{
    std::int32_t code = 0;
    float latDeg = 0.0F;
    float lonDeg = 0.0F;
};

struct Town
{
    std::string name;
    std::string latitude; // texts, as the catalogue holds them
    std::string longitude;
};

engine::HazardGrid gridOf(const std::vector<Node>& nodes);
catalogue::Catalogue catalogueOf(const std::vector<Town>& towns,
                                 const std::vector<std::string>& provinces = {});

// A site at (latDeg, lonDeg) with the given nearest grid rows.
engine::SiteResult siteAt(double latDeg, double lonDeg, std::array<std::int16_t, 4> nearest = {});

// 96 DPI, device pixel ratio 1, a fixed font so texts are the same on every machine.
MapSurface testSurface();

// The pixels of `image` (device pixels) whose colour is exactly `rgb`.
int countPixels(const QImage& image, QRgb rgb);
bool isAllWhite(const QImage& image);

struct Step
{
    std::string label;
    engine::SiteResult site;
    std::string nearestCode;
    std::optional<MapView> localView = std::nullopt; // a zoomed or held local map
};

// Runs the steps through the full redraw and a MapRenderer side by side, each surface in turn;
// both keep their own shared view, as the window does, and must agree on every picture and view.
void expectSameAsFullRedraw(const engine::HazardGrid& grid,
                            const catalogue::Catalogue& catalogue,
                            const std::vector<Step>& steps,
                            const std::vector<MapSurface>& surfaces,
                            const Coastline* coast = nullptr);

inline constexpr QRgb kRed = 0xFFFF0000;
inline constexpr QRgb kGrey = 0xFFC0C0C0;
inline constexpr QRgb kBlack = 0xFF000000;
inline constexpr QRgb kWhite = 0xFFFFFFFF;

} // namespace velmaro::maps::test
