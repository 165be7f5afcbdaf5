#pragma once

// Room left on a disk. Any thread.

#include <QString>

#include <cstdint>
#include <optional>

namespace sorv {

// The bytes an unprivileged process may still write on the file system that holds `path`; none
// when it can't be asked.
std::optional<std::int64_t> freeBytesAt(const QString& path);

} // namespace sorv
