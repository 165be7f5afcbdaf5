/*
 * Turns the shared patch into JSON and back, and keeps it as one value in the settings suite of
 * the group container. load() checks a stored value for presence, size and decoding and gives none
 * when one of these fails, then strips plug-in states that are not confined. publish() compares
 * against what load() returns, so a stored value that load() turns down counts as no patch and is
 * overwritten.
 */
#include "audio/shared_fx_patch.h"

#include "platform/base/folders.h"
#include "platform/lv2/lv2_unit.h"
#include "platform/base/settings.h"

namespace sorv {

const QString SharedFXPatch::storageKey = QStringLiteral("com.pellimar.fx.patch");

Json toJson(const FXMacro& m)
{
    Json j = Json::object();
    j["label"] = jsonString(m.label);
    j["slot"] = m.slot;
    j["key"] = jsonString(m.key);
    j["min"] = jsonFloat(m.min);
    j["max"] = jsonFloat(m.max);
    return j;
}

FXMacro fxMacroFromJson(const Json& json)
{
    const Json& o = expectObject(json, "macro");
    FXMacro m;
    m.label = decodeField(o, "label", decodeQString);
    m.slot = decodeInteger<int>(requiredField(o, "slot"), "macro slot");
    m.key = decodeField(o, "key", decodeQString);
    m.min = decodeField(o, "min", decodeFloat);
    m.max = decodeField(o, "max", decodeFloat);
    return m;
}

Json toJson(const SharedFXPatch& p)
{
    Json j = Json::object();
    j["chain"] = toJson(p.chain);
    const auto macro = [](const FXMacro& m) { return toJson(m); };
    encodeIfPresent(j, "macroX", p.macroX, macro);
    encodeIfPresent(j, "macroY", p.macroY, macro);
    j["updatedAt"] = jsonDate(p.updatedAt);
    j["author"] = jsonString(p.author);
    return j;
}

SharedFXPatch sharedFXPatchFromJson(const Json& json)
{
    const Json& o = expectObject(json, "patch");
    SharedFXPatch p;
    p.chain = decodeField(o, "chain", fxChainStateFromJson);
    decodeIfPresent(o, "macroX", p.macroX, fxMacroFromJson);
    decodeIfPresent(o, "macroY", p.macroY, fxMacroFromJson);
    p.updatedAt = decodeField(o, "updatedAt", decodeDate);
    p.author = decodeField(o, "author", decodeQString);
    return p;
}

FileResult<std::string> encodeSharedFXPatch(const SharedFXPatch& patch)
{
    return encodeJson(toJson(patch));
}

std::optional<SharedFXPatch> decodeSharedFXPatch(std::string_view text)
{
    return decodeJsonText<SharedFXPatch>(text, sharedFXPatchFromJson);
}

namespace {

// Opened anew for each load or store, and null when there is no group container, which both
// callers treat as having no patch to read or write.
std::unique_ptr<QSettings> openSuite()
{
    const QString container = Folders::groupContainer(AppGroup::family);
    if (container.isEmpty())
        return nullptr;
    // A suite file that is not a regular file, or has grown out of all proportion, is never read.
    return Settings::suite(container);
}

} // namespace

std::optional<SharedFXPatch> SharedFXPatch::load()
{
    auto suite = openSuite();
    if (!suite)
        return std::nullopt;
    const QVariant value = suite->value(storageKey);
    if (!value.isValid())
        return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    // The size is checked before decoding, so an oversized value is not parsed.
    if (bytes.isEmpty() || bytes.size() > kMaxStoredBytes)
        return std::nullopt;
    auto patch = decodeSharedFXPatch(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!patch)
        return std::nullopt;
    // Drops the state alone: the slot and the rest of the chain stay. publish() therefore compares
    // its chain with the stored one as it looks after this step.
    for (FXSlotState& slot : patch->chain.slotStates)
        if (slot.pluginState && !lv2StateIsConfined(*slot.pluginState))
            slot.pluginState.reset();
    return patch;
}

std::optional<Date> SharedFXPatch::publish(const FXChainState& chain, const std::optional<FXMacro>& macroX,
                                           const std::optional<FXMacro>& macroY, const QString& author)
{
    // The time stamp and the author are left out of the comparison: the same chain and macros sent
    // by another author keep the stored stamp and the stored author.
    if (auto existing = load();
        existing && existing->chain == chain && existing->macroX == macroX && existing->macroY == macroY)
        return existing->updatedAt;

    SharedFXPatch patch{chain, macroX, macroY, Date::now(), author};
    auto text = encodeSharedFXPatch(patch);
    if (!text)
        return std::nullopt;
    auto suite = openSuite();
    if (!suite)
        return std::nullopt;
    suite->setValue(storageKey, QByteArray::fromStdString(*text));
    // QSettings may hold a new value in memory for a while. sync() writes it out now, so that
    // status() can report a failed write before a time stamp is returned.
    suite->sync();
    if (suite->status() != QSettings::NoError)
        return std::nullopt;
    return patch.updatedAt;
}

} // namespace sorv
