#pragma once

#include "tools/cli/Commands.h"

namespace velmaro::cli {

// "map": the whole-grid map and the local map of one site, as the window draws them, saved as one
// picture (side by side) or one of the two.
Command mapCommand();

} // namespace velmaro::cli
