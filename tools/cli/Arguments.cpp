/*
 * Turns command-line words into options and positionals, checked against a list of OptionSpec.
 * parseArguments walks the words once and stores each option as a name and value pair in
 * command-line order, which has, value and values later search by name. The first bad word ends
 * the parse with an InvalidArgument error. parseOptions adds the rule that no positionals are left
 * over, and numberOf separately converts a text to a number.
 */
#include "tools/cli/Arguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmaro::cli {

namespace {

common::Error bad(std::string reason)
{
    return common::makeError(common::ErrorCode::InvalidArgument, std::move(reason));
}

} // namespace

bool ParsedArguments::has(std::string_view name) const
{
    return std::any_of(m_options.begin(), m_options.end(),
                       [&](const auto& option) { return option.first == name; });
}

// Searches from the back, so the last occurrence wins: "--x 1 --x 2" gives "2" if --x is
// repeatable. A flag that was given yields an empty string, not nullopt.
std::optional<std::string> ParsedArguments::value(std::string_view name) const
{
    for (auto it = m_options.rbegin(); it != m_options.rend(); ++it) {
        if (it->first == name) {
            return it->second;
        }
    }
    return std::nullopt;
}

std::vector<std::string> ParsedArguments::values(std::string_view name) const
{
    std::vector<std::string> result;
    for (const auto& option : m_options) {
        if (option.first == name) {
            result.push_back(option.second);
        }
    }
    return result;
}

common::Expected<ParsedArguments> parseArguments(const std::vector<std::string>& arguments,
                                                 std::span<const OptionSpec> specs)
{
    ParsedArguments parsed;
    bool onlyPositionals = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // A lone "-" names standard input, and negative numbers are values, not options.
        if (onlyPositionals || !word.starts_with("--")) {
            // "-", "-5" and "-.5" pass as positionals, while "-v" is refused unless it follows
            // "--". The size test keeps word[1] in range.
            if (!onlyPositionals && word.size() > 1 && word[0] == '-'
                && !(word[1] >= '0' && word[1] <= '9') && word[1] != '.') {
                return bad("unknown option \"" + word + "\"");
            }
            parsed.m_positionals.push_back(word);
            continue;
        }
        // Only the first "--" is dropped; a later one is kept as a positional.
        if (word == "--") {
            onlyPositionals = true;
            continue;
        }
        std::string_view name = word;
        std::optional<std::string> inlineValue;
        // Splits at the first '=', so "--a=b=c" gives the name "--a" and the value "b=c". The name
        // keeps its dashes, so the specs have to spell them too.
        if (const auto eq = word.find('='); eq != std::string::npos) {
            name = std::string_view(word).substr(0, eq);
            inlineValue = word.substr(eq + 1);
        }
        const auto spec = std::find_if(specs.begin(), specs.end(),
                                       [&](const OptionSpec& s) { return s.name == name; });
        if (spec == specs.end()) {
            return bad("unknown option \"" + std::string(name) + "\"");
        }
        if (!spec->repeatable && parsed.has(name)) {
            return bad(std::string(name) + " is given twice");
        }
        std::string value;
        if (!spec->takesValue) {
            if (inlineValue) {
                return bad(std::string(name) + " takes no value");
            }
        } else if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
            // Taking the next word advances i, so the loop does not read it again as a positional.
            // A word starting with "--" is not taken; such a value has to be written as "--x=--y".
            value = arguments[++i];
        } else {
            return bad(std::string(name) + " needs a value");
        }
        parsed.m_options.emplace_back(std::string(name), std::move(value));
    }
    return parsed;
}

common::Expected<ParsedArguments> parseOptions(const std::vector<std::string>& arguments,
                                               std::span<const OptionSpec> specs)
{
    auto parsed = parseArguments(arguments, specs);
    // A parse error passes through unchanged; otherwise the first positional is the one reported.
    if (parsed && !parsed->positionals().empty()) {
        return bad("unexpected \"" + parsed->positionals().front() + "\"");
    }
    return parsed;
}

std::optional<double> numberOf(const std::string& text)
{
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be used up, so "12km", "1,5" and " 3" give nullopt. from_chars accepts
    // "inf" and "nan", which the isfinite test turns away.
    if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size()
        || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace velmaro::cli
