#pragma once

#include <string>
#include <utility>
#include <variant>

namespace velmaro::common {

// What kind of failure happened; the detail in `Error` is for developers, never shown to users.
enum class ErrorCode {
    NotFound,     // a file, table, column or row that is not there
    BadData,      // content that cannot be read as what it should be
    WriteFailed,  // a file or folder that cannot be written
    ReadFailed,   // a file that exists but cannot be read
    Busy,         // a component that refuses work while it is busy
    Network,      // a transfer that failed
    Verification, // a size or signature that does not match
    InvalidArgument,
};

struct Error
{
    ErrorCode code = ErrorCode::BadData;
    std::string detail;
};

// A value or the reason there is none; shaped like std::expected so C++23 can make it an alias.
template <typename T>
class [[nodiscard]] Expected
{
public:
    Expected(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {}
    Expected(Error error)
        : m_state(std::in_place_index<1>, std::move(error))
    {}

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const Error& error() const { return std::get<1>(m_state); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, Error> m_state;
};

// Success or the reason for a failure, for operations that give no value.
template <>
class [[nodiscard]] Expected<void>
{
public:
    Expected() = default;
    Expected(Error error)
        : m_error(std::move(error))
        , m_failed(true)
    {}

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    const Error& error() const { return m_error; }

private:
    Error m_error;
    bool m_failed = false;
};

inline Error makeError(ErrorCode code, std::string detail)
{
    return Error{code, std::move(detail)};
}

} // namespace velmaro::common
