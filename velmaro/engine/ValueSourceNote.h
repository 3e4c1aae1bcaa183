#pragma once

#include "velmaro/engine/SiteComputation.h"

#include <string>

namespace velmaro::engine {

// Where a computation's values came from, as one Italian sentence for documents: the grid's
// weighted mean, the nearest grid point alone (`onNearestPoint`), the fixed values of the region
// "Sardegna", or an island's constant values with the island and its group ("Valori costanti per
// l'isola (NTC 2008, Allegato B, Tabella 2): Stromboli, gruppo E"). Empty for a run without values.
std::string valueSourceNote(const SiteOutput& output, bool onNearestPoint = false);

} // namespace velmaro::engine
