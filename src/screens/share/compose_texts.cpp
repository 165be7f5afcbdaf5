/*
 * Turns the posting stage and a few facts about the sketch into the wording of the compose sheet.
 * The functions keep no state and can be called in any order, but their answers fit together:
 * while a post renders, uploads or waits for another, statusLine and statusHint speak and
 * failureLine is empty. After a failure it is the other way round, and postLabel offers a retry.
 * When idle, all three lines are empty.
 */
#include "screens/share/compose_texts.h"

namespace sorv::ComposeTexts {

using Case = SocialPostStage::Case;

QString sketchLine(const QString& sketchName, const QString& durationLine)
{
    return (sketchName.isEmpty() ? QStringLiteral("this sketch") : sketchName) + QStringLiteral(" · ") + durationLine;
}

QString aboutLine(bool linksToSite)
{
    // The shared first part ends in a space, so either ending can follow it directly.
    return QStringLiteral("a sound drop — the take and a still of the canvas. the record lives in YOUR bluesky repo; "
                          "pellimar stores nothing. ") +
        (linksToSite ? QStringLiteral("bluesky shows the still, the feed plays the take.")
                     : QStringLiteral("bluesky shows the still with your words; the take stays in the record."));
}

QString accountLine(const std::optional<QString>& handle)
{
    return QStringLiteral("posts as @") + handle.value_or(QStringLiteral("—")) + QStringLiteral(" · tagged #pellimar");
}

bool isWorking(const SocialPostStage& stage)
{
    return stage.isBusy();
}

QString statusLine(const SocialPostStage& stage)
{
    // Each kind is listed without a default, so a compiler that checks enum switches can point out
    // a new one. Idle and failed share the empty text at the end.
    switch (stage.kind) {
    case Case::rendering:
        return QStringLiteral("POSTING TO #PELLIMAR · RENDERING");
    case Case::uploading:
        return QStringLiteral("POSTING TO #PELLIMAR · UPLOADING");
    case Case::busyElsewhere:
        return QStringLiteral("ANOTHER SKETCH IS POSTING");
    case Case::idle:
    case Case::failed:
        break;
    }
    return {};
}

QString statusHint(const SocialPostStage& stage)
{
    // The hints follow what closing does: a render can still be cancelled, an upload goes on
    // without the sheet. They must change together with that behaviour.
    switch (stage.kind) {
    case Case::rendering:
        return QStringLiteral("close to cancel — nothing has left yet");
    case Case::uploading:
        return QStringLiteral("it finishes if you close — a tab says how");
    case Case::busyElsewhere:
        return QStringLiteral("one at a time — its tab says when it lands");
    case Case::idle:
    case Case::failed:
        break;
    }
    return {};
}

QString failureLine(const SocialPostStage& stage)
{
    // The message is read only for a failed stage; in other stages it is ignored, whatever it
    // holds.
    return stage.kind == Case::failed ? QStringLiteral("DIDN'T POST — ") + stage.message : QString();
}

QString postLabel(const SocialPostStage& stage)
{
    return stage.kind == Case::failed ? QStringLiteral("RETRY") : QStringLiteral("POST");
}

QString stageName(const SocialPostStage& stage)
{
    // These are identifiers rather than display texts, so code that compares them depends on the
    // exact spelling.
    switch (stage.kind) {
    case Case::idle:
        return QStringLiteral("idle");
    case Case::rendering:
        return QStringLiteral("rendering");
    case Case::uploading:
        return QStringLiteral("uploading");
    case Case::busyElsewhere:
        return QStringLiteral("busyElsewhere");
    case Case::failed:
        return QStringLiteral("failed");
    }
    return {};
}

} // namespace sorv::ComposeTexts
