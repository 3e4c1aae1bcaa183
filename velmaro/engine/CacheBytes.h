#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmaro::engine {

// Appends plain values, texts and arrays to a byte string in this machine's layout, for cache
// files that only this program on this machine reads back.
class CacheWriter
{
public:
    explicit CacheWriter(std::string& out)
        : m_out(out)
    {}

    template <typename T>
    void put(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        m_out.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void putText(std::string_view text)
    {
        put(static_cast<std::uint64_t>(text.size()));
        m_out.append(text);
    }
    template <typename T>
    void putArray(const std::vector<T>& values)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        put(static_cast<std::uint64_t>(values.size()));
        m_out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }
    // An array that CacheReader::getSpan reads in place: the count, then zero bytes up to the
    // element's alignment counted from the start of the output, then the elements.
    template <typename T>
    void putAlignedArray(std::span<const T> values)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        put(static_cast<std::uint64_t>(values.size()));
        m_out.append((alignof(T) - m_out.size() % alignof(T)) % alignof(T), '\0');
        m_out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }

private:
    std::string& m_out;
};

// Reads back what a CacheWriter wrote. Every read checks the length left: bytes cut short or
// a count beyond them make ok() false, and later reads give nothing.
class CacheReader
{
public:
    explicit CacheReader(std::string_view in)
        : m_in(in)
    {}

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_in.empty(); }

    template <typename T>
    bool get(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!take(sizeof value)) {
            return false;
        }
        std::memcpy(&value, m_taken.data(), sizeof value);
        return true;
    }
    bool getText(std::string& text)
    {
        std::uint64_t size = 0;
        if (!get(size) || !take(size)) {
            return false;
        }
        text.assign(m_taken);
        return true;
    }
    template <typename T>
    bool getArray(std::vector<T>& values)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::uint64_t count = 0;
        if (!get(count) || count > m_in.size() / sizeof(T) || !take(count * sizeof(T))) {
            m_ok = false;
            return false;
        }
        values.resize(static_cast<std::size_t>(count));
        std::memcpy(values.data(), m_taken.data(), m_taken.size());
        return true;
    }

    // An array a CacheWriter wrote with putAlignedArray, left where it is: the view is valid while
    // the bytes are. The bytes must start where the writer's output started, at an address
    // aligned for T; elements that would not be aligned make ok() false.
    template <typename T>
    bool getSpan(std::span<const T>& values)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::uint64_t count = 0;
        if (!get(count)) {
            return false;
        }
        const auto address = reinterpret_cast<std::uintptr_t>(m_in.data());
        const std::size_t padding = (alignof(T) - address % alignof(T)) % alignof(T);
        if (!take(padding) || count > m_in.size() / sizeof(T) || !take(count * sizeof(T))) {
            m_ok = false;
            return false;
        }
        values = std::span<const T>(reinterpret_cast<const T*>(m_taken.data()),
                                    static_cast<std::size_t>(count));
        return true;
    }
    // The next `size` bytes as they are, for a part read later.
    bool getBytes(std::uint64_t size, std::string_view& bytes)
    {
        if (!take(size)) {
            return false;
        }
        bytes = m_taken;
        return true;
    }

private:
    bool take(std::uint64_t size)
    {
        if (!m_ok || size > m_in.size()) {
            m_ok = false;
            return false;
        }
        m_taken = m_in.substr(0, static_cast<std::size_t>(size));
        m_in.remove_prefix(static_cast<std::size_t>(size));
        return true;
    }

    std::string_view m_in;
    std::string_view m_taken;
    bool m_ok = true;
};

} // namespace velmaro::engine
