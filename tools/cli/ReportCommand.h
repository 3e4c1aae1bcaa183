#pragma once

#include "tools/cli/Commands.h"

namespace velmaro::cli {

// "report": the report "Relazione" of one site as a PDF file.
Command reportCommand();

} // namespace velmaro::cli
