#pragma once

// The design-system catalogue's demo state (toggles, tiles, segment, joystick, the ⓘ panel) and
// what its sections list: the colour chips and the vibe thumbnails. Nothing is stored; the
// state lives as long as the sheet. Main thread only.

#include "kit/haptics/haptics.h"
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariant>

namespace sorv {

class DesignCatalogue : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorv::Haptics* haptics READ haptics WRITE setHaptics NOTIFY hapticsChanged)
    Q_PROPERTY(bool demoOn READ demoOn NOTIFY demoOnChanged)
    Q_PROPERTY(bool demoOff READ demoOff NOTIFY demoOffChanged)
    Q_PROPERTY(int demoChoice READ demoChoice NOTIFY demoChoiceChanged)
    Q_PROPERTY(int demoSeg READ demoSeg WRITE setDemoSeg NOTIFY demoSegChanged)
    Q_PROPERTY(float joyX READ joyX WRITE setJoyX NOTIFY joystickChanged)
    Q_PROPERTY(float joyY READ joyY WRITE setJoyY NOTIFY joystickChanged)
    Q_PROPERTY(QString joystickReadout READ joystickReadout NOTIFY joystickChanged)
    Q_PROPERTY(bool openInfo READ openInfo NOTIFY openInfoChanged)
    // [{label, glyph}] of the TILES section.
    Q_PROPERTY(QVariantList tiles READ tiles CONSTANT)
    // [{vibe, glyph, title, sketch}]: one row per vibe, experimental ones included.
    Q_PROPERTY(QVariantList thumbs READ thumbs CONSTANT)

public:
    enum Toggle { OnRow, OffRow };
    Q_ENUM(Toggle)
    enum ChipList { Wave, Dub, Paint };
    Q_ENUM(ChipList)

    explicit DesignCatalogue(QObject* parent = nullptr);

    Haptics* haptics() const { return haptics_; }
    void setHaptics(Haptics* haptics);
    bool demoOn() const { return demoOn_; }
    bool demoOff() const { return demoOff_; }
    int demoChoice() const { return demoChoice_; }
    int demoSeg() const { return demoSeg_; }
    void setDemoSeg(int value);
    float joyX() const { return joyX_; }
    void setJoyX(float x);
    float joyY() const { return joyY_; }
    void setJoyY(float y);
    QString joystickReadout() const;
    bool openInfo() const { return openInfo_; }
    QVariantList tiles() const;
    QVariantList thumbs() const;

    // The row's value flips, then the soft haptic.
    Q_INVOKABLE void flipToggle(sorv::DesignCatalogue::Toggle row);
    // The selection haptic, then the tile becomes the choice (also when it already is).
    Q_INVOKABLE void pickTile(int index);
    Q_INVOKABLE void toggleInfo();
    // [{name, color}]: "wave 0" … of the vibe's waveform colours, "dub 0" … of the overdub
    // stack, "paint 0" … of the paint picker.
    Q_INVOKABLE QVariantList chips(sorv::DesignCatalogue::ChipList list, int vibeIndex) const;

signals:
    void hapticsChanged();
    void demoOnChanged();
    void demoOffChanged();
    void demoChoiceChanged();
    void demoSegChanged();
    void joystickChanged();
    void openInfoChanged();

private:
    QPointer<Haptics> haptics_;
    bool demoOn_ = true;
    bool demoOff_ = false;
    int demoChoice_ = 1;
    int demoSeg_ = 0;
    float joyX_ = 0;
    float joyY_ = 0;
    bool openInfo_ = false;
};

} // namespace sorv
