#pragma once

#include "common/Expected.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmaro::cli {

// An option a command understands: "--name VALUE", "--name=VALUE" or a bare "--name" flag.
struct OptionSpec
{
    std::string_view name; // with its leading "--"
    bool takesValue = true;
    bool repeatable = false; // may be given more than once; values() then holds each
};

// The options and positional words of one command line, as given.
class ParsedArguments
{
public:
    bool has(std::string_view name) const;
    // The value of an option given once, or none when it was not given.
    std::optional<std::string> value(std::string_view name) const;
    // Every value of a repeatable option, in command-line order.
    std::vector<std::string> values(std::string_view name) const;
    const std::vector<std::string>& positionals() const { return m_positionals; }

private:
    friend common::Expected<ParsedArguments> parseArguments(const std::vector<std::string>&,
                                                            std::span<const OptionSpec>);
    std::vector<std::pair<std::string, std::string>> m_options; // name, value ("" for a flag)
    std::vector<std::string> m_positionals;
};

// Splits `arguments` by `specs`. A value is taken as it stands, so an empty text ("") or a text
// beginning with one "-" ("-12.5") is a value; one beginning with "--" only in the form
// "--name=--text", since "--lat --lon 13" is far more likely a forgotten value. Words after "--"
// are positional. An unknown option, a
// missing value, a value given to a flag or an option given twice that may not be is an
// InvalidArgument error with a one-line reason.
common::Expected<ParsedArguments> parseArguments(const std::vector<std::string>& arguments,
                                                 std::span<const OptionSpec> specs);

// As parseArguments, for a command that takes options only: a positional word is an
// InvalidArgument error "unexpected "WORD"" naming the first one.
common::Expected<ParsedArguments> parseOptions(const std::vector<std::string>& arguments,
                                               std::span<const OptionSpec> specs);

// The whole text as a finite number with "." as the decimal mark; none otherwise.
std::optional<double> numberOf(const std::string& text);

} // namespace velmaro::cli
