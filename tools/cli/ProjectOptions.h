#pragma once

#include "common/ProjectData.h"

#include <string_view>
#include <vector>

#include "tools/cli/Arguments.h"

namespace velmaro::cli {

// The options of the project data written at the top of a report and into a workbook:
// --project-client, --project-work, --project-designer, --project-notes.
std::vector<OptionSpec> projectOptionSpecs();
extern const std::string_view kProjectOptionsHelp;

// The project data of parsed options (a missing option gives an empty text), dated `today`.
common::ProjectData projectDataFrom(const ParsedArguments& arguments, QDate today);

} // namespace velmaro::cli
