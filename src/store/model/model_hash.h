#pragma once

// Hash combining for the sketch model's value types: every stored field in declaration order,
// optionals as a presence flag and then the value, lists as their count and then each element.
// 0.0 and -0.0 hash alike (they compare equal).

#include <QHash>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorv::modelhash {

inline void combine(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

inline void add(std::size_t& seed, double v)
{
    combine(seed, std::hash<double>{}(v + 0.0));
}
inline void add(std::size_t& seed, float v)
{
    combine(seed, std::hash<float>{}(v + 0.0f));
}
inline void add(std::size_t& seed, std::int64_t v)
{
    combine(seed, std::hash<std::int64_t>{}(v));
}
inline void add(std::size_t& seed, bool v)
{
    combine(seed, v ? 1u : 0u);
}
inline void add(std::size_t& seed, const QString& v)
{
    combine(seed, qHash(v));
}
inline void add(std::size_t& seed, const QUuid& v)
{
    combine(seed, qHash(v));
}

template <class T>
void add(std::size_t& seed, const std::optional<T>& v);
template <class T>
void add(std::size_t& seed, const std::vector<T>& list);

template <class T>
auto add(std::size_t& seed, const T& v) -> decltype(v.hashValue(), void())
{
    combine(seed, v.hashValue());
}

template <class T>
void add(std::size_t& seed, const std::optional<T>& v)
{
    add(seed, v.has_value());
    if (v)
        add(seed, *v);
}

template <class T>
void add(std::size_t& seed, const std::vector<T>& list)
{
    combine(seed, list.size());
    for (const T& item : list)
        add(seed, item);
}

} // namespace sorv::modelhash
