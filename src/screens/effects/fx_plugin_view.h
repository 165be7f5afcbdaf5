#pragma once

// The plug-in view of one slot: the unit's parameter sliders, and its own editor in a window of
// its own (FXPluginWindows) when it has one that can be shown here. On appearance the sliders read
// the unit's current values and the editor's window opens, once per presentation. An edit in
// the window moves its slider; a slider move reaches the unit and the window. Nothing is saved
// here: the chain sheet saves when this view closes. Main thread.

#include "audio/input_fx_chain.h"
#include "kit/keyed_rows_model.h"
#include "screens/effects/effects_sheet_base.h"

#include <QVariantList>

#include <map>
#include <vector>

namespace sorv {

class FXPluginWindows;

// The base named in full: QML's type description finds it by that name.
class FXPluginView : public sorv::EffectsSheetBase {
    Q_OBJECT
    Q_PROPERTY(int slot READ slot WRITE setSlot NOTIFY slotChanged)
    Q_PROPERTY(QString title READ title NOTIFY paramsChanged)
    // One row per parameter, in the unit's order: id, name, from, to (the slider's range, low to
    // high), value (the one shown) and valueText. A value set or edited changes its row alone, so
    // a slider being dragged and the list's scroll position stay.
    Q_PROPERTY(sorv::KeyedRowsModel* params READ paramsModel CONSTANT)
    // The unit has an editor that can be shown in a window of its own.
    Q_PROPERTY(bool windowAvailable READ windowAvailable NOTIFY windowChanged)
    Q_PROPERTY(bool windowOpen READ windowOpen NOTIFY windowChanged)
    // The last attempt to open the window failed (no display, the editor refused).
    Q_PROPERTY(bool windowFailed READ windowFailed NOTIFY windowChanged)
    // Why the sheet shows nothing, when the unit has no slider to show and no editor to open here;
    // empty otherwise.
    Q_PROPERTY(QString emptyNote READ emptyNote NOTIFY paramsChanged)

public:
    explicit FXPluginView(QObject* parent = nullptr);
    FXPluginView(SorvAudioEngine* engine, EffectsServices* services, int slot, QObject* parent = nullptr);

    int slot() const { return slot_; }
    void setSlot(int slot);
    // The slot's name in upper case, or "PLUGIN".
    QString title() const;
    KeyedRowsModel* paramsModel() { return &rows_; }
    const QVariantList& params() const { return rows_.rows(); }
    // The value shown for a parameter: the one read or set, else its default.
    float shownValue(const InputFXChain::V2Param& param) const;
    bool windowAvailable() const;
    bool windowOpen() const;
    bool windowFailed() const { return windowFailed_; }
    QString emptyNote() const;

    // "%.2f", then a space and the unit label when the parameter has one.
    static QString valueText(float value, const std::optional<QString>& unitLabel);

    // On appearance: the sliders read the unit; the window opens the first time.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void setParameter(int id, double value);
    Q_INVOKABLE void openWindow();

signals:
    void slotChanged();
    // The parameters were read again (the title may follow).
    void paramsChanged();
    void windowChanged();

protected:
    void attached() override;

private:
    FXPluginWindows* windows() const;
    void windowEdited(int slot, std::uint32_t id, float value);
    // The rows from the parameters and their values.
    void publish();

    int slot_ = -1;
    bool requested_ = false;
    bool windowFailed_ = false;
    std::vector<InputFXChain::V2Param> params_;
    std::map<std::uint32_t, float> values_;
    KeyedRowsModel rows_{QStringLiteral("id")};
};

} // namespace sorv
