#pragma once

#include "tools/cli/Commands.h"

namespace velmaro::cli {

// "site": one site by coordinates or municipality, one result per limit state.
Command siteCommand();

} // namespace velmaro::cli
