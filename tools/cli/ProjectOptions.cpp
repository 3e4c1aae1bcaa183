/*
 * Defines the project options, their help text and their conversion into the project data that
 * documents carry.
 */
#include "tools/cli/ProjectOptions.h"

namespace velmaro::cli {

namespace {

QString optionText(const ParsedArguments& arguments, std::string_view name)
{
    return QString::fromStdString(arguments.value(name).value_or(""));
}

} // namespace

// Initialised from a literal at compile time, so it is ready when help strings in other files are
// assembled from it during start-up.
const std::string_view kProjectOptionsHelp =
    "  --project-client T   \"Committente\" written on the document\n"
    "  --project-work T     \"Opera\"\n"
    "  --project-designer T \"Progettista\"\n"
    "  --project-notes T    \"Località/Note\"\n";

std::vector<OptionSpec> projectOptionSpecs()
{
    return {{"--project-client"}, {"--project-work"}, {"--project-designer"}, {"--project-notes"}};
}

// Trimming makes a value of blanks only equal to a missing option. The caller supplies the date,
// so no clock is read here.
common::ProjectData projectDataFrom(const ParsedArguments& arguments, QDate today)
{
    common::ProjectData data;
    data.client = optionText(arguments, "--project-client").trimmed();
    data.work = optionText(arguments, "--project-work").trimmed();
    data.designer = optionText(arguments, "--project-designer").trimmed();
    data.notes = optionText(arguments, "--project-notes").trimmed();
    data.date = today;
    return data;
}

} // namespace velmaro::cli
