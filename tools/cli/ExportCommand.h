#pragma once

#include "tools/cli/Commands.h"

namespace velmaro::cli {

// "export": the filled copy of the template workbook for one site, written to --out and not
// opened; the same cells and template as the window's "Esporta in Excel".
Command exportCommand();

} // namespace velmaro::cli
