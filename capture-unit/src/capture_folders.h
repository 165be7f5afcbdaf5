#pragma once

#include <string>

namespace sorv::capture {

// The capture group's container, computed exactly as the app computes it (the two share no
// code): $SORV_CAPTURE_GROUP_DIR when set and absolute, else $XDG_DATA_HOME/sorv-capture, with
// XDG_DATA_HOME falling back to $HOME/.local/share when unset or not absolute. Created with
// mode 0700 when missing; empty when it can't be created.
std::string captureGroupContainer();

// The hand-off folder "sorv-captures" inside the container (not created here); empty when the
// container is not available.
std::string capturesFolder();

// Creates `path` and its missing parents with mode 0700. True when it is a folder afterwards.
bool ensurePrivateFolder(const std::string& path);

// Lexical clean-up of an absolute path: repeated and trailing slashes, "." and ".." removed.
std::string cleanPath(const std::string& path);

} // namespace sorv::capture
