#pragma once

#include <filesystem>

namespace velmaro::bench {

// The database built from the real data (VELMARO_DATA_DIR) once per process, in a temporary
// folder that goes with the process; empty when the data is missing or the build failed.
const std::filesystem::path& realDatabase();

} // namespace velmaro::bench
