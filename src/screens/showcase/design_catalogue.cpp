/*
 * Backs the catalogue's interactive samples and builds the lists its sections show. The methods
 * that change state update one field and emit its signal, which is what makes QML read the
 * property again. The list builders read no member state and make a new list on each call. Haptics
 * are optional: without them the state changes in the same way.
 */
#include "screens/showcase/design_catalogue.h"

#include "kit/haptics/haptics.h"
#include "look/palette.h"
#include "screens/showcase/demo_sketch.h"
#include "screens/showcase/showcase_texts.h"

namespace sorv {

DesignCatalogue::DesignCatalogue(QObject* parent) : QObject(parent)
{}

void DesignCatalogue::setHaptics(Haptics* haptics)
{
    // Setting the same object again emits nothing, which keeps a two-way QML binding from looping;
    // the setters below do the same.
    if (haptics_ == haptics)
        return;
    haptics_ = haptics;
    emit hapticsChanged();
}

void DesignCatalogue::setDemoSeg(int value)
{
    if (demoSeg_ == value)
        return;
    demoSeg_ = value;
    emit demoSegChanged();
}

void DesignCatalogue::setJoyX(float x)
{
    if (joyX_ == x)
        return;
    joyX_ = x;
    // One signal serves both axes and the readout, so a diagonal drag that sets x and then y emits
    // it twice.
    emit joystickChanged();
}

void DesignCatalogue::setJoyY(float y)
{
    if (joyY_ == y)
        return;
    joyY_ = y;
    emit joystickChanged();
}

QString DesignCatalogue::joystickReadout() const
{
    // The sorv:: is needed: inside the class the bare name finds this member, which takes no
    // arguments.
    return sorv::joystickReadout(joyX_, joyY_);
}

QVariantList DesignCatalogue::tiles() const
{
    const QString glyph = QStringLiteral("環");
    return {QVariantMap{{"label", "GLYPH"}, {"glyph", glyph}}, QVariantMap{{"label", "SELECTED"}, {"glyph", glyph}},
            QVariantMap{{"label", "PLAIN"}, {"glyph", QString()}},
            QVariantMap{{"label", "OPTION"}, {"glyph", QString()}}};
}

QVariantList DesignCatalogue::thumbs() const
{
    QVariantList rows;
    const Date now = Date::now();
    for (SorvVibe vibe : kAllSorvVibes) {
        // A sketch of the vibe carries the layers and the stroke style to the row painter.
        SorvRecording sketch;
        // The ids are new on each read, so an id kept from an earlier list matches nothing in a
        // later one.
        sketch.id = QUuid::createUuid();
        sketch.vibe = vibe;
        sketch.sampleRate = 48000.0;
        sketch.lengthSamples = kThumbTotalSamples;
        sketch.layerSnapshots = thumbLayers(now);
        const VibeLabel label = vibeLabel(vibe);
        rows.append(QVariantMap{{"vibe", vibeIndexOf(vibe)},
                                {"glyph", label.glyph},
                                {"title", label.title},
                                {"sketch", QVariant::fromValue(sketch)}});
    }
    return rows;
}

void DesignCatalogue::flipToggle(Toggle row)
{
    if (row == OnRow) {
        demoOn_ = !demoOn_;
        emit demoOnChanged();
    } else {
        demoOff_ = !demoOff_;
        emit demoOffChanged();
    }
    // The QPointer turns null when the Haptics object is destroyed, so it is tested at each use.
    if (haptics_)
        haptics_->softImpact();
}

void DesignCatalogue::pickTile(int index)
{
    if (haptics_)
        haptics_->selection();
    // Tested after the haptic, so a tap on the tile already chosen is still felt although no
    // signal follows.
    if (demoChoice_ == index)
        return;
    demoChoice_ = index;
    emit demoChoiceChanged();
}

void DesignCatalogue::toggleInfo()
{
    openInfo_ = !openInfo_;
    emit openInfoChanged();
}

QVariantList DesignCatalogue::chips(ChipList list, int vibeIndex) const
{
    auto named = [](const QString& prefix, const auto& colours) {
        QVariantList out;
        for (std::size_t i = 0; i < colours.size(); ++i)
            out.append(QVariantMap{{"name", prefix + QString::number(i)}, {"color", toQColor(colours[i])}});
        return out;
    };
    switch (list) {
    case Wave:
        return named(QStringLiteral("wave "), Palette::of(vibeAtIndex(vibeIndex)).waveformPalette);
    case Dub:
        return named(QStringLiteral("dub "), overdubPalette());
    case Paint:
        return named(QStringLiteral("paint "), paintColors());
    }
    // Reached only when list holds a value outside the enum.
    return {};
}

} // namespace sorv
