#pragma once

// Previews that "play" in the test's time, for the list preview and the screens that use it.

#include "preview/preview_player.h"

#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace sorv::test {

// A preview that "plays" in the test's time: `length` seconds, then finished.
struct FakePreviewOutput final : PreviewOutput {
    const double* clock = nullptr;
    double started = 0;
    double length = 2.0;
    double position() const override { return std::min(*clock - started, length); }
    double duration() const override { return length; }
    bool finished() const override { return *clock - started >= length; }
};

struct FakePreviews {
    double now = 0;
    double length = 2.0;
    std::vector<QUrl> opened;
    bool refuse = false;
    PreviewStarter starter()
    {
        return [this](const QUrl& url) -> std::unique_ptr<PreviewOutput> {
            opened.push_back(url);
            if (refuse)
                return nullptr;
            auto o = std::make_unique<FakePreviewOutput>();
            o->clock = &now;
            o->started = now;
            o->length = length;
            return o;
        };
    }
};

} // namespace sorv::test
