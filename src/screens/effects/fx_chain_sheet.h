#pragma once

// The effect chain sheet: four slots in two patches (A = slots 0 and 1, B = 2 and 3), the XY pad
// that mixes the patches (vertical) and the processed signal against the dry input (horizontal),
// and which of its two inner sheets (the effect picker, the plug-in view) is shown.
//
// The chain is not observable: the rows are read again at every change the sheet makes to the
// slots (bypass, clear, the picker closing), which also steps `version`. Render failures counted
// later show at the next rebuild. The pad writes the chain on every drag step and saves on release.
// Main thread.

#include "kit/keyed_rows_model.h"
#include "screens/effects/effects_sheet_base.h"

#include <QVariantList>

namespace sorv {

// The base named in full: QML's type description finds it by that name.
class FXChainSheet : public sorv::EffectsSheetBase {
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)
    // The rows of patch A's slots (0 and 1) and of patch B's (2 and 3), as `rows` has them; a change
    // to one slot changes its row alone.
    Q_PROPERTY(sorv::KeyedRowsModel* patchA READ patchA CONSTANT)
    Q_PROPERTY(sorv::KeyedRowsModel* patchB READ patchB CONSTANT)
    // The pad's position from the chain's mix, each in -1 to 1 (y up).
    Q_PROPERTY(double padX READ padX NOTIFY padChanged)
    Q_PROPERTY(double padY READ padY NOTIFY padChanged)
    // The slot whose picker or plug-in view is shown, -1 for none; at most one is set.
    Q_PROPERTY(int pickerSlot READ pickerSlot NOTIFY presentedChanged)
    Q_PROPERTY(int pluginUISlot READ pluginUISlot NOTIFY presentedChanged)
    // The word for effects of a restored chain that found no slot ("16 saved effects left out:
    // only 4 slots"), empty when all fitted.
    Q_PROPERTY(QString leftOutText READ leftOutText NOTIFY versionChanged)

public:
    explicit FXChainSheet(QObject* parent = nullptr);
    FXChainSheet(SorvAudioEngine* engine, EffectsServices* services, QObject* parent = nullptr);

    int version() const { return version_; }
    // One map per slot, in slot order: index, number, patch ("A"/"B"), loaded, name, bypassed,
    // bypassLabel ("ON"/"BYP") and errorText ("" without render failures).
    QVariantList rows() const;
    KeyedRowsModel* patchA() { return &patchA_; }
    KeyedRowsModel* patchB() { return &patchB_; }
    double padX() const;
    double padY() const;
    int pickerSlot() const { return pickerSlot_; }
    int pluginUISlot() const { return pluginUISlot_; }
    QString leftOutText() const;

    // "render errors: 3 (-50)"; empty without failures.
    static QString renderErrorText(std::uint32_t failCount, std::int32_t lastStatus);

    Q_INVOKABLE void toggleBypass(int slot);
    // Closes the slot's plug-in window first (the chain does), then empties the slot.
    Q_INVOKABLE void clearSlot(int slot);
    Q_INVOKABLE void openPicker(int slot);
    Q_INVOKABLE void openParameters(int slot);
    // However the picker closed: rebuild and save.
    Q_INVOKABLE void pickerDismissed();
    // The plug-in view closed: save only (its parameter changes), no rebuild.
    Q_INVOKABLE void pluginViewDismissed();
    // The pad's bindings: x -> wetDry, y -> crossfade, each clamped to -1..1.
    Q_INVOKABLE void setPad(double x, double y);
    Q_INVOKABLE void padReleased();

signals:
    void versionChanged();
    void padChanged();
    void presentedChanged();

protected:
    void attached() override;

private:
    void changedSlots();
    // The patches' rows read again from the chain.
    void publishRows();
    void save() const;

    int version_ = 0;
    int pickerSlot_ = -1;
    int pluginUISlot_ = -1;
    KeyedRowsModel patchA_{QStringLiteral("index")};
    KeyedRowsModel patchB_{QStringLiteral("index")};
};

} // namespace sorv
