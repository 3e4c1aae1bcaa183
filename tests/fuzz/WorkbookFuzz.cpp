// The workbook patcher fed a damaged template. The first input byte picks how: even, the rest is
// the whole template file; odd, the rest replaces one part of the good template (the byte also
// picks which part), so the XML readers are reached past the zip checks. Whatever the template,
// a failed fill leaves nothing beside the output, a good one leaves exactly the output.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/workbook/WorkbookReader.h"
#include "velmaro/export/Workbook.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <zip.h>

using namespace velmaro;

namespace {

std::string g_template;
std::vector<std::string> g_parts;

std::string readWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The good template with `part` replaced by `bytes`, written to `file`.
bool writeWithPart(const std::filesystem::path& file,
                   const std::string& part,
                   std::string_view bytes)
{
    fuzz::writeBytes(file, g_template);
    int code = 0;
    zip_t* zip = zip_open(file.c_str(), 0, &code);
    if (zip == nullptr) {
        return false;
    }
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    if (source == nullptr
        || zip_file_add(zip, part.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        zip_discard(zip);
        return false;
    }
    return zip_close(zip) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* given = std::getenv("VELMARO_FUZZ_TEMPLATE");
    const std::filesystem::path templateFile =
        given != nullptr
            ? std::filesystem::path(given)
            : std::filesystem::path(VELMARO_PROGRAM_DIR) / "Modelli/Excel/Velmaro.xlsx";
    g_template = readWhole(templateFile);
    const std::filesystem::path copy = fuzz::scratchFolder() / "good.xlsx";
    fuzz::writeBytes(copy, g_template);
    const auto parts = test_support::listWorkbookParts(copy);
    if (g_template.empty() || !parts) {
        std::abort(); // no template to damage: build the velmaro_template target first
    }
    g_parts = parts.value();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view rest = fuzz::textOf(data + 1, size - 1);
    const std::filesystem::path& scratch = fuzz::scratchFolder();
    const std::filesystem::path templateFile = scratch / "template.xlsx";
    if (data[0] % 2 == 0) {
        fuzz::writeBytes(templateFile, rest);
    } else if (!writeWithPart(templateFile, g_parts[(data[0] / 2) % g_parts.size()], rest)) {
        return 0;
    }

    (void)test_support::readSheetCells(templateFile, "Velmaro");
    const std::filesystem::path outFolder = scratch / "out";
    std::filesystem::create_directories(outFolder);
    const std::filesystem::path out = outFolder / "Velmaro copy.xlsx";
    const std::vector<exporting::CellWrite> cells{
        {"E5", 0.273},
        {"C3", std::string("L'Aquila (AQ) \xC3\xA8 <&>\"")},
        {"B12", 475.0},
        {"XFD1048576", -1.5}};
    const auto filled = exporting::fillWorkbookCopy(templateFile, "Velmaro", cells, out);
    fuzz::requireOnlyOutput(outFolder, out, filled.has_value());
    if (filled) {
        // What was written reads back.
        const auto back = test_support::readSheetCells(out, "Velmaro");
        fuzz::require(back.has_value() && back->count("E5") == 1);
        std::filesystem::remove(out);
    }
    return 0;
}
