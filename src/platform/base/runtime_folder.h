#pragma once

// Where the user's runtime folder is, in plain C++ with no Qt, so the small `sorv` launcher finds
// the one-instance socket where the app listens without starting the app first.
//
// Any thread; it reads the environment and may make a fallback folder.

#include <string>

namespace sorv {

// $XDG_RUNTIME_DIR when it names a folder of this user's that can be written. When the variable
// is unset: "runtime-<user>" in the temporary folder ($TMPDIR, else /tmp), made 0700 when
// missing, when it is a real folder of this user's (made 0700 again should it be open to others).
// Otherwise (the variable names a file, say, or another user made that folder first) "Sorv/run"
// in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), made 0700. Empty only when not even
// that can be made.
std::string userRuntimeFolder();

} // namespace sorv
