#pragma once

#include "velmaro/maps/MapScene.h"
#include "velmaro/maps/MapView.h"

#include <QImage>

#include <memory>
#include <optional>

namespace velmaro::maps {

// Draws the two maps exactly as the plain full redraw does (Draw and DrawLocal, kept with the tests
// as the reference), into pictures of its own, without redoing
// what did not change between calls: the grid's extent, the municipalities' numbers, names and
// widths and the whole-grid picture without the site are kept, and the local map draws only the
// grid points and municipalities whose marks or labels can reach into its area.
// What is kept is tied to the grid and catalogue objects of the scene (their addresses and
// sizes); call invalidate() after changing their content in place. Not thread-safe.
class MapRenderer
{
public:
    explicit MapRenderer(const MapSurface& surface = {});
    ~MapRenderer();
    MapRenderer(const MapRenderer&) = delete;
    MapRenderer& operator=(const MapRenderer&) = delete;

    const MapSurface& surface() const;
    // A new DPI, device pixel ratio or font; what depends on them is redone at the next Draw.
    void setSurface(const MapSurface& surface);
    // Forgets everything taken from the grid and the catalogue.
    void invalidate();

    // The same pictures and the same `view` afterwards as
    // Draw(picture1(), picture2(), view, scene, surface()).
    void Draw(MapView& view, const MapScene& scene);

    // The pictures of the last Draw (white before the first one), made by makePicture.
    const QImage& picture1() const;
    const QImage& picture2() const;
    // The view each picture was drawn with, to turn a position in it back into degrees; nothing
    // when the picture shows no map (no scale yet, or a blank local map).
    std::optional<MapView> picture1View() const;
    std::optional<MapView> picture2View() const;

private:
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

} // namespace velmaro::maps
