// The CSV reader of velmaro-db and velmaro-cli batch: any bytes, and the round trip of the
// records it accepts written back in quoted form.
#include "tests/fuzz/FuzzSupport.h"

#include <sstream>
#include <string>
#include <vector>

#include "tools/dbbuild/CsvReader.h"

using namespace velmaro;

namespace {

using Records = std::vector<std::vector<std::string>>;

// The records of `text` until the end or the first error; false on an error.
bool readAll(const std::string& text, Records& records)
{
    std::stringbuf buffer(text, std::ios::in);
    tools::CsvReader reader(buffer);
    tools::CsvRecord record;
    std::size_t lastLine = 0;
    for (;;) {
        const auto more = reader.next(record);
        if (!more) {
            fuzz::require(!more.error().detail.empty());
            return false;
        }
        if (!*more) {
            return true;
        }
        fuzz::require(record.size() >= 1);
        // Records come in line order, each field at or after the one before.
        fuzz::require(record.line(0) > lastLine || records.empty());
        lastLine = record.endLine();
        std::vector<std::string> fields;
        for (std::size_t i = 0; i < record.size(); ++i) {
            fuzz::require(record.line(i) >= 1 && record.column(i) >= 1);
            fields.emplace_back(record[i]);
        }
        records.push_back(std::move(fields));
        fuzz::require(records.size() <= text.size() + 1);
    }
}

std::string quoted(const Records& records)
{
    std::string out;
    for (const auto& fields : records) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            out += i == 0 ? "\"" : ",\"";
            for (const char c : fields[i]) {
                out += c == '"' ? "\"\"" : std::string(1, c);
            }
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(fuzz::textOf(data, size));
    Records records;
    if (readAll(text, records)) {
        Records back;
        fuzz::require(readAll(quoted(records), back) && back == records);
    }
    return 0;
}
