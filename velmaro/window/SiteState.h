#pragma once

#include "velmaro/engine/SiteComputation.h"

#include <string>

namespace velmaro::engine {
struct Island;
} // namespace velmaro::engine

namespace velmaro::window {

// The site as the main window holds it, by meaning: what the site computation reads, what the
// last computation gave, and the municipality the site was chosen by. The parts that plug into
// the window read this and never the window's controls.
struct SiteState
{
    // The texts the site computation reads, as the boxes and lists hold them now.
    engine::SiteInput input;
    // The last computation's result: its texts (with "." as decimal mark), the site and its
    // nearest points, where the values came from; all empty before the first computation.
    engine::SiteOutput output;
    // The province of the chosen municipality; empty once the coordinates no longer are its.
    std::string province;
    // The municipality list's text as shown ("Name (SG)", or what the user typed there).
    std::string municipality;
    // The island the site lies on when its constant values apply (output.islandIndex), with its
    // outline for the maps; null otherwise. Valid until the next computation.
    const engine::Island* island = nullptr;
};

} // namespace velmaro::window
