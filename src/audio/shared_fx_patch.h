#pragma once

// The live-input effect patch the family's apps share: one JSON value in the family group's
// defaults suite. Every app reads and writes the same value; the last writer wins.

#include "audio/fx_chain_state.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace sorv {

// An XY-pad macro of the family's apps. This app only carries macros, it never evaluates them.
struct FXMacro {
    QString label;
    int slot = 0;
    QString key;
    float min = 0.0f;
    float max = 0.0f;

    friend bool operator==(const FXMacro&, const FXMacro&) = default;
};

struct SharedFXPatch {
    FXChainState chain;
    std::optional<FXMacro> macroX;
    std::optional<FXMacro> macroY;
    Date updatedAt;
    QString author;

    // The key in the family group's defaults suite.
    static const QString storageKey;
    // A stored value larger than this is not read: the suite lives in a folder every program of
    // the user can write.
    static constexpr qsizetype kMaxStoredBytes = 1024 * 1024;

    // The stored patch, or none (no group, no value, a value that does not decode). Full unit
    // states that carry file paths leading outside the plug-in's state folder are dropped.
    static std::optional<SharedFXPatch> load();

    // Stores a patch unless one with an equal chain and equal macros is stored. Returns the time
    // stamp that stands for the stored chain: the stored one when nothing needed writing, now when
    // this call wrote it, and none when it could not be written.
    static std::optional<Date> publish(const FXChainState& chain, const std::optional<FXMacro>& macroX,
                                       const std::optional<FXMacro>& macroY, const QString& author);
};

Json toJson(const FXMacro& macro);
FXMacro fxMacroFromJson(const Json& json);
Json toJson(const SharedFXPatch& patch);
SharedFXPatch sharedFXPatchFromJson(const Json& json);

FileResult<std::string> encodeSharedFXPatch(const SharedFXPatch& patch);
std::optional<SharedFXPatch> decodeSharedFXPatch(std::string_view text);

} // namespace sorv
