#pragma once

// The words of the compose sheet, derived from the sketch and its posting stage.

#include "social/social_post_stage.h"

#include <QString>

#include <optional>

namespace sorv::ComposeTexts {

// "<name> · <duration>", "this sketch" standing in for an empty name.
QString sketchLine(const QString& sketchName, const QString& durationLine);
// What a post holds and what the feed shows of it: the still and the take, played in the feed
// through the drop's page on the maker's site; without a site, the still alone.
QString aboutLine(bool linksToSite);
// "posts as @<handle> · tagged #pellimar", "—" standing in for a missing handle.
QString accountLine(const std::optional<QString>& handle);
bool isWorking(const SocialPostStage& stage);
QString statusLine(const SocialPostStage& stage);
QString statusHint(const SocialPostStage& stage);
// "DIDN'T POST — <message>" while failed, else empty.
QString failureLine(const SocialPostStage& stage);
// "RETRY" after a failure, else "POST".
QString postLabel(const SocialPostStage& stage);
// "idle", "rendering", "uploading", "busyElsewhere" or "failed".
QString stageName(const SocialPostStage& stage);

} // namespace sorv::ComposeTexts
