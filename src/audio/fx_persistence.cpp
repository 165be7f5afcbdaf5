/*
 * Carries the effect chain between the running engine, the user's settings and the shared patch.
 * restoreFX() has to come first, since saving and taking newer patches do nothing until it has
 * run. lastPatchStamp remembers the patch last adopted or published, which is how a newer one is
 * told from one already seen.
 */
#include "audio/fx_persistence.h"

#include "audio/engine_settings.h"
#include "audio/input_fx_chain.h"
#include "platform/base/settings.h"

namespace sorv {

void FXPersistence::restoreFX(InputFXChain& chain, double sampleRate)
{
    if (fxRestored)
        return;
    // Set before anything is read, so a start with nothing stored also counts as restored and
    // later saves go through.
    fxRestored = true;

    if (auto patch = SharedFXPatch::load()) {
        adopt(*patch, chain, sampleRate);
        return;
    }
    auto settings = Settings::user();
    const QByteArray bytes = settings->value(QString::fromLatin1(EngineSettings::kFXChainStateKey)).toByteArray();
    if (bytes.isEmpty() || bytes.size() > kMaxJsonFileBytes)
        return;
    auto state = decodeFXChainState(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!state)
        return;
    // The decoded state is what gets published below: a snapshot would lack the effects apply()
    // skips because they are not installed here.
    chain.apply(*state, sampleRate);
    // Only a stamp of a patch that is really stored may stand as the last one seen.
    if (auto stamp = SharedFXPatch::publish(*state, std::nullopt, std::nullopt, QString::fromLatin1(kAuthor)))
        lastPatchStamp = stamp;
}

void FXPersistence::saveFXChain(const InputFXChain& chain)
{
    // A save before the restore would replace the stored chain with one that was never filled from
    // it.
    if (!fxRestored)
        return;
    const FXChainState state = chain.snapshot();
    if (auto text = encodeFXChainState(state)) {
        auto settings = Settings::user();
        settings->setValue(QString::fromLatin1(EngineSettings::kFXChainStateKey), QByteArray::fromStdString(*text));
        settings->sync();
    }
    // The macro values of the last adopted patch go along, so saving the chain does not drop them.
    if (auto stamp = SharedFXPatch::publish(state, sharedMacroX, sharedMacroY, QString::fromLatin1(kAuthor)))
        lastPatchStamp = stamp;
}

void FXPersistence::applyNewerSharedPatch(InputFXChain& chain, double sampleRate)
{
    if (!fxRestored)
        return;
    auto patch = SharedFXPatch::load();
    if (!patch)
        return;
    // An equal stamp is not newer, so a patch published from here is not loaded again; with no
    // stamp yet, whatever patch is stored is taken.
    if (lastPatchStamp && !(*lastPatchStamp < patch->updatedAt))
        return;
    adopt(*patch, chain, sampleRate);
}

void FXPersistence::adopt(const SharedFXPatch& patch, InputFXChain& chain, double sampleRate)
{
    sharedMacroX = patch.macroX;
    sharedMacroY = patch.macroY;
    lastPatchStamp = patch.updatedAt;
    chain.apply(patch.chain, sampleRate);
}

} // namespace sorv
