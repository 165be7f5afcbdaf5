#pragma once

#include "onboarding/qx_whats_new.h"

#include <vector>

namespace sorv {

// Sorv's release notes, newest first, built once.
const std::vector<QXWhatsNew::Release>& releaseNotes();

} // namespace sorv
