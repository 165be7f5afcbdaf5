#pragma once

// The gear-shift panel's object for its view: the rows, the caller's chosen states and the
// drag of `GearShift`. A committed step is handed back through `valueCommitted` (the caller's
// list stays the one truth, handed back through `setValues`); the action through `action`. The
// haptics are its owner's. Main thread only.

#include "screens/video/gear_shift.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

namespace sorv {

class GearShiftModel : public QObject {
    Q_OBJECT
    // [{label: "UI", states: ["FULL", "MINIMAL", "HIDDEN"]}, …], top to bottom.
    Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsChanged)
    // The chosen state index of each row.
    Q_PROPERTY(QVariantList values READ values WRITE setValues NOTIFY valuesChanged)
    // What each row shows selected: its entry clamped to its states.
    Q_PROPERTY(QVariantList shown READ shown NOTIFY valuesChanged)
    Q_PROPERTY(double rowHeight READ rowHeight WRITE setRowHeight NOTIFY layoutChanged)
    Q_PROPERTY(double commitThreshold READ commitThreshold WRITE setCommitThreshold NOTIFY layoutChanged)
    // The panel's width, padding included (where the action button lies).
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(double implicitHeight READ implicitHeight NOTIFY layoutChanged)
    Q_PROPERTY(int focusedRow READ focusedRow NOTIFY dragStateChanged)
    Q_PROPERTY(bool actionPressed READ actionPressed NOTIFY dragStateChanged)

public:
    explicit GearShiftModel(QObject* parent = nullptr);
    ~GearShiftModel() override;

    QVariantList rows() const { return rows_; }
    void setRows(const QVariantList& rows);
    QVariantList values() const;
    void setValues(const QVariantList& values);
    QVariantList shown() const;
    double rowHeight() const { return layout_.rowHeight; }
    void setRowHeight(double height);
    double commitThreshold() const { return commitThreshold_; }
    void setCommitThreshold(double threshold);
    double width() const { return layout_.width; }
    void setWidth(double width);
    double implicitHeight() const { return layout_.height(); }
    int focusedRow() const { return shift_.focusedRow(); }
    bool actionPressed() const { return shift_.actionPressed(); }
    // The soft impact (the focus moved, the action ran) and the selection tick (a step committed).
    void setHaptics(std::function<void()> softImpact, std::function<void()> selection);

    // The drag, in the panel's own coordinates (origin at its top-left corner, padding included).
    Q_INVOKABLE void press(double x, double y);
    Q_INVOKABLE void move(double x, double y);
    Q_INVOKABLE void release(double x, double y);
    // Left and Right step the focused row, Up and Down move the focus; true when the key was one
    // of them.
    Q_INVOKABLE bool key(int key);
    // The action button pressed by other means (assistive technology): the haptic, then the action.
    Q_INVOKABLE void pressAction();

signals:
    void rowsChanged();
    void valuesChanged();
    void layoutChanged();
    void dragStateChanged();
    void valueCommitted(int row, int value);
    void action();

private:
    void apply(const GearShift::Effect& effect, int focusedBefore, bool pressedBefore);
    void rebuild();

    QVariantList rows_;
    std::vector<int> stateCounts_;
    std::vector<int> values_;
    GearShiftLayout layout_;
    double commitThreshold_ = 42;
    GearShift shift_{56, 42};
    std::function<void()> softImpact_;
    std::function<void()> selection_;
};

} // namespace sorv
