#pragma once

// The effect picker of one slot: the installed effects and the load of the one tapped. Effects
// without a state of their own load within the tap; the others instantiate off the main thread
// and complete later. The last tap wins: a load still under way when another effect is tapped, or
// when the picker closes, is dropped. The slot keeps the unit it holds until a new one is
// installed, so a failed load leaves it as it was. On success the picker asks to be closed; on
// failure it stays open with the reason above the list. Main thread.

#include "audio/input_fx_chain.h"
#include "kit/keyed_rows_model.h"
#include "screens/effects/effects_sheet_base.h"

#include <QVariantList>

#include <optional>
#include <vector>

namespace sorv {

// The base named in full: QML's type description finds it by that name.
class FXPicker : public sorv::EffectsSheetBase {
    Q_OBJECT
    Q_PROPERTY(int slot READ slot WRITE setSlot NOTIFY slotChanged)
    Q_PROPERTY(QString title READ title NOTIFY slotChanged)
    // What the user typed: only effects whose name or maker holds every word of it are listed.
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    // One map per listed effect, grouped by plug-in class (groups by label, "Other" last), by
    // name within a group: id, name, manufacturerName, category (the group's label) and
    // groupStart (the first of its group); `id` is the row's identity.
    Q_PROPERTY(sorv::KeyedRowsModel* effects READ effectsModel CONSTANT)
    Q_PROPERTY(QString loadingID READ loadingID NOTIFY loadingChanged)
    Q_PROPERTY(QString errorMsg READ errorMsg NOTIFY errorChanged)

public:
    explicit FXPicker(QObject* parent = nullptr);
    FXPicker(SorvAudioEngine* engine, EffectsServices* services, int slot, QObject* parent = nullptr);

    int slot() const { return slot_; }
    void setSlot(int slot);
    // "PATCH A · SLOT 1" … "PATCH B · SLOT 2": the number counts within the patch.
    QString title() const { return title(slot_); }
    static QString title(int slot);
    QVariantList effects() const;
    KeyedRowsModel* effectsModel() { return &effectsModel_; }
    QString filter() const { return filter_; }
    void setFilter(const QString& filter);
    // The group an effect of that plug-in class is listed under.
    static QString groupLabel(const QString& category);
    QString loadingID() const { return loadingID_; }
    QString errorMsg() const { return errorMsg_; }

    // On appearance: reads the installed effects.
    Q_INVOKABLE void appear();
    // On disappearance: a load still under way is dropped.
    Q_INVOKABLE void disappear();
    Q_INVOKABLE void loadEffect(const QString& id);

signals:
    void slotChanged();
    void filterChanged();
    void effectsChanged();
    void loadingChanged();
    void errorChanged();
    // A load succeeded: the picker closes itself.
    void dismissRequested();

private:
    void finishLoad(const QString& id, const QString& name, const std::optional<QString>& error);
    void setLoadingID(const QString& id);
    void setErrorMsg(const QString& text);
    void listEffects();

    int slot_ = -1;
    std::vector<InputFXChain::ComponentInfo> effects_;
    QString filter_;
    KeyedRowsModel effectsModel_{QStringLiteral("id")};
    QString loadingID_;
    QString errorMsg_;
};

} // namespace sorv
