// The plug-in view's sliders over real units: title, values read from the unit, slider writes,
// and what it offers when a unit brings no editor of its own.

#include "effects_fixture.h"
#include "screens/effects/fx_plugin_view.h"

#include <QSignalSpy>
#include <QVariantMap>

using namespace sorv;
using namespace sorv::test;

namespace {

class PluginView : public EffectsTest {
protected:
    PluginView() : EffectsTest(&lv2WindowHost()) {}

    std::unique_ptr<FXPluginView> view(int slot)
    {
        auto v = std::make_unique<FXPluginView>(engine.get(), services.get(), slot);
        v->appear();
        return v;
    }
    // The row of the parameter whose `key` is `value` (its name or id).
    static QVariantMap param(const FXPluginView& v, const QString& key, const QVariant& value)
    {
        for (const QVariant& p : v.params())
            if (p.toMap()[key] == value)
                return p.toMap();
        ADD_FAILURE() << "no parameter with " << key.toStdString() << " " << value.toString().toStdString();
        return {};
    }
    static QVariantMap param(const FXPluginView& v, int id) { return param(v, QStringLiteral("id"), id); }
};

TEST_F(PluginView, TitleIsTheSlotsNameInUpperCase)
{
    loadNow(1, kAmp);
    EXPECT_EQ(view(1)->title(), "SIMPLE AMPLIFIER");
    for (int slot : {0, -1, 4})
        EXPECT_EQ(view(slot)->title(), "PLUGIN") << slot;
}

TEST_F(PluginView, ValueTextHasTwoDecimalsAndTheUnitAfterASpace)
{
    EXPECT_EQ(FXPluginView::valueText(0.0f, std::nullopt), "0.00");
    EXPECT_EQ(FXPluginView::valueText(-6.0f, QStringLiteral("dB")), "-6.00 dB");
    EXPECT_EQ(FXPluginView::valueText(1.234f, QStringLiteral("Hz")), "1.23 Hz");
    EXPECT_EQ(FXPluginView::valueText(2.5f, std::nullopt), "2.50");
}

TEST_F(PluginView, SlidersStartAtTheUnitsValuesAndWriteThrough)
{
    loadNow(0, kStateGain);
    chain().setV2Param(0, 4, 2.5f);
    auto v = view(0);
    ASSERT_EQ(v->params().size(), 2);
    const QVariantMap gain = param(*v, QStringLiteral("name"), QStringLiteral("Gain"));
    EXPECT_EQ(gain["id"].toInt(), 4);
    EXPECT_EQ(gain["from"].toDouble(), 0.0);
    EXPECT_EQ(gain["to"].toDouble(), 4.0);
    EXPECT_EQ(gain["value"].toDouble(), 2.5) << "read from the unit, not the default";
    EXPECT_EQ(gain["valueText"].toString(), "2.50");
    EXPECT_EQ(param(*v, 5)["valueText"].toString(), "0.00 Hz");

    // A slider's write changes its own row and no other: the list keeps its delegates.
    QSignalSpy changed(v->paramsModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(v->paramsModel(), &QAbstractItemModel::modelReset);
    v->setParameter(4, 0.75);
    EXPECT_EQ(chain().v2ParamValue(0, 4), 0.75f) << "the unit has it at once";
    EXPECT_EQ(param(*v, 4)["valueText"].toString(), "0.75");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), changed[0][1].toModelIndex().row());
    EXPECT_EQ(v->params().at(changed[0][0].toModelIndex().row()).toMap()["id"].toInt(), 4);
    EXPECT_EQ(reset.size(), 0);
    // Closed and opened again: read back from the unit.
    EXPECT_EQ(param(*view(0), 4)["value"].toDouble(), 0.75);

    // Nothing to show for an empty slot; writes to it go nowhere.
    auto empty = view(2);
    EXPECT_TRUE(empty->params().isEmpty());
    empty->setParameter(4, 1.0);
    EXPECT_FALSE(chain().isSlotLoaded(2));
}

TEST_F(PluginView, AUnitWithoutAnEditorShowsTheSlidersAlone)
{
    loadNow(0, kAmp);
    auto v = view(0);
    EXPECT_FALSE(v->windowAvailable());
    EXPECT_FALSE(v->windowOpen());
    EXPECT_FALSE(v->windowFailed()) << "nothing was tried";
    EXPECT_EQ(v->params().size(), 1);
    EXPECT_EQ(v->emptyNote(), "") << "its slider shows";
}

// A unit with no control to set and only a GTK editor, which can't be shown here: the sheet
// says why it is empty. An empty slot says nothing.
TEST_F(PluginView, AUnitWithNothingToShowSaysWhy)
{
    loadNow(0, QStringLiteral("http://lv2plug.in/plugins/eg-scope#Stereo"));
    auto v = view(0);
    EXPECT_TRUE(v->params().isEmpty());
    EXPECT_FALSE(v->windowAvailable());
    EXPECT_EQ(v->emptyNote(),
              "No controls to show: this plug-in has none Sorv can set, and its own editor is "
              "made with GTK 2, which Sorv can't show.");
    EXPECT_EQ(view(1)->emptyNote(), "");
}

} // namespace
