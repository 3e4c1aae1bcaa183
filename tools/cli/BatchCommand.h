#pragma once

#include "tools/cli/Commands.h"

namespace velmaro::cli {

// "batch": many sites from a CSV file or standard input, one result per row.
Command batchCommand();

} // namespace velmaro::cli
