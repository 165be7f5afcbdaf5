#pragma once

// The whole input effect chain as one value: which effect sits in which slot, each slot's
// bypass, the units' own settings and the three mix values. Stored as JSON under
// "sorv.fxChainState" and as the chain of the family-shared effect patch.

#include "platform/files/json_coding.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

struct FXSlotState {
    int slot = 0;
    QString componentID;
    QString name;
    bool bypass = false;
    std::optional<QByteArray> pluginState; // the unit's full state
    std::optional<std::map<std::string, float>> v2Params; // parameter id (decimal) → value

    friend bool operator==(const FXSlotState&, const FXSlotState&) = default;
};

struct FXChainState {
    bool bypassAll = false;
    std::vector<FXSlotState> slotStates; // "slots" (`slots` is a Qt keyword macro)
    std::optional<float> crossfade;
    std::optional<float> wetDry;

    friend bool operator==(const FXChainState&, const FXChainState&) = default;
};

Json toJson(const FXSlotState& state);
Json toJson(const FXChainState& state);
// Throw JsonDecodeError on a missing required key or a wrong type.
FXSlotState fxSlotStateFromJson(const Json& json);
FXChainState fxChainStateFromJson(const Json& json);

// Compact JSON text; fails on a non-finite number.
FileResult<std::string> encodeFXChainState(const FXChainState& state);
std::optional<FXChainState> decodeFXChainState(std::string_view text);

} // namespace sorv
