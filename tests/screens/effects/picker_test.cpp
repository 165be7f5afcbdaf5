// The effect picker with real LV2 plug-ins: Debian's and the fixture bundle's (one refuses the
// stereo format, one takes 0.4 s to instantiate).

#include "effects_fixture.h"
#include "screens/effects/fx_picker.h"

#include <QCollator>
#include <QSignalSpy>
#include <QVariantMap>

#include <set>

using namespace sorv;
using namespace sorv::test;

namespace {

class Picker : public EffectsTest {
protected:
    std::unique_ptr<FXPicker> picker(int slot)
    {
        auto p = std::make_unique<FXPicker>(engine.get(), services.get(), slot);
        p->appear();
        return p;
    }
    QString slotName(int slot) { return chain().isSlotLoaded(slot) ? chain().slotName(slot) : QString(); }
    // Loads a slow plug-in into another slot and waits for it. Instantiations take turns, so a
    // load started before this one has as a rule completed by then (if not, a check that it was
    // dropped passes without having seen it).
    void drainLoads(int slot) { loadNow(slot, kSlowGain); }
};

TEST_F(Picker, TitleCountsWithinThePatch)
{
    EXPECT_EQ(FXPicker::title(0), "PATCH A · SLOT 1");
    EXPECT_EQ(FXPicker::title(1), "PATCH A · SLOT 2");
    EXPECT_EQ(FXPicker::title(2), "PATCH B · SLOT 1");
    EXPECT_EQ(FXPicker::title(3), "PATCH B · SLOT 2");
}

TEST_F(Picker, ListsTheInstalledEffectsOnceGroupedByClassAndByNameWithin)
{
    auto p = picker(0);
    std::map<QString, QVariantMap> byId;
    QList<QVariantMap> rows;
    for (const QVariant& v : p->effects()) {
        const QVariantMap e = v.toMap();
        EXPECT_TRUE(byId.emplace(e["id"].toString(), e).second) << "listed twice: " << e["id"].toString().toStdString();
        rows << e;
    }
    struct Case {
        const char* id;
        const char* name;
        const char* group;
    };
    for (const Case c : {Case{"http://lv2plug.in/plugins/eg-amp", "Simple Amplifier", "Amplifier"},
                         Case{"http://drobilla.net/plugins/mda/Delay", "MDA Delay", "Delay"},
                         Case{"http://plugin.org.uk/swh-plugins/delayorama", "Delayorama", "Delay"},
                         Case{"urn:sorv:test:state-gain", "Sorv Test State Gain", "Amplifier"},
                         Case{"urn:sorv:test:odd-layout", "Sorv Test Odd Layout", "Utility"}}) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(byId.count(c.id));
        EXPECT_EQ(byId[c.id]["name"].toString(), c.name);
        EXPECT_EQ(byId[c.id]["category"].toString(), c.group);
    }
    EXPECT_FALSE(byId.count("http://lv2plug.in/plugins/eg-sampler")) << "instruments are not effects";
    EXPECT_EQ(byId["urn:sorv:test:state-gain"]["manufacturerName"].toString(), "Sorv Tests");

    // Groups by label ("Other" last), each once, its first row marked; names in order within.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::set<QString> groupsSeen;
    for (int i = 0; i < rows.size(); ++i) {
        const QString group = rows[i]["category"].toString();
        const bool starts = i == 0 || rows[i - 1]["category"].toString() != group;
        EXPECT_EQ(rows[i]["groupStart"].toBool(), starts) << i;
        if (starts) {
            EXPECT_TRUE(groupsSeen.insert(group).second) << "group twice: " << group.toStdString();
            if (i > 0 && group != "Other") {
                EXPECT_LT(collator.compare(rows[i - 1]["category"].toString(), group), 0) << group.toStdString();
            }
            continue;
        }
        EXPECT_LE(collator.compare(rows[i - 1]["name"].toString(), rows[i]["name"].toString()), 0)
            << rows[i - 1]["name"].toString().toStdString() << " / " << rows[i]["name"].toString().toStdString();
    }
    EXPECT_GE(groupsSeen.size(), 4u);
}

TEST_F(Picker, TypingNarrowsTheListByNameOrMakerWordByWord)
{
    auto p = picker(0);
    const int all = int(p->effects().size());
    auto ids = [&](const char* filter) {
        p->setFilter(QString::fromUtf8(filter));
        QStringList out;
        for (const QVariant& v : p->effects())
            out << v.toMap()["id"].toString();
        return out;
    };
    // By maker: only the fixture bundle's.
    const QStringList ours = ids("sorv tests");
    EXPECT_FALSE(ours.isEmpty());
    for (const QString& id : ours)
        EXPECT_TRUE(id.startsWith("urn:sorv:test:")) << id.toStdString();
    // Every word must match, in the name or the maker, whatever the case.
    EXPECT_EQ(ids("STATE gain tests"),
              QStringList({"urn:sorv:test:state-gain"}));
    EXPECT_TRUE(ids("mda delay").contains("http://drobilla.net/plugins/mda/Delay"));
    EXPECT_FALSE(ids("mda delay").contains("http://plugin.org.uk/swh-plugins/delayorama"));
    EXPECT_TRUE(ids("no such effect anywhere").isEmpty());
    // A filtered list still starts its groups where they start.
    p->setFilter("gain");
    ASSERT_FALSE(p->effects().isEmpty());
    EXPECT_TRUE(p->effects().front().toMap()["groupStart"].toBool());
    EXPECT_EQ(ids("  ").size(), all);
    EXPECT_EQ(ids("").size(), all);
}

TEST_F(Picker, AnEffectWithoutStateLoadsWithinTheTapAndClosesThePicker)
{
    auto p = picker(1);
    QSignalSpy dismissed(p.get(), &FXPicker::dismissRequested);
    p->loadEffect(kAmp);
    EXPECT_EQ(slotName(1), "Simple Amplifier");
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(haptics.softImpactCount(), 1);
    EXPECT_EQ(p->loadingID(), "");
    EXPECT_EQ(p->errorMsg(), "");
}

TEST_F(Picker, FailedLoadsShowTheReasonAndKeepTheSlotsWorkingUnit)
{
    struct Case {
        const char* id;
        int slot;
        const char* error;
    };
    for (const Case c : {Case{"urn:sorv:test:odd-layout", 0, "Sorv Test Odd Layout: v2 format rejected: -10868"},
                         Case{"urn:sorv:test:odd-layout-state", 0,
                              "Sorv Test Odd Layout State: Plugin kept incompatible format: in: 48000Hz 3ch"},
                         Case{"http://lv2plug.in/plugins/eg-amp", 7, "Simple Amplifier: Bad slot"}}) {
        SCOPED_TRACE(c.id);
        loadNow(0, kAmp);
        auto p = picker(c.slot);
        QSignalSpy dismissed(p.get(), &FXPicker::dismissRequested);
        p->loadEffect(c.id);
        ASSERT_TRUE(waitUntil([&] { return p->loadingID().isEmpty(); }, kWaitMs));
        EXPECT_EQ(p->errorMsg(), c.error);
        EXPECT_EQ(dismissed.count(), 0) << "the picker stays open";
        EXPECT_EQ(slotName(0), "Simple Amplifier") << "the working unit stays in its slot";
        EXPECT_EQ(haptics.softImpactCount(), 0);
    }
}

TEST_F(Picker, TheLastTapWins)
{
    // Slow first, fast second: the fast one lands, the slow one is dropped when it completes.
    {
        auto p = picker(0);
        p->loadEffect(kSlowGain);
        EXPECT_EQ(p->loadingID(), kSlowGain);
        p->loadEffect(kStateGain);
        EXPECT_EQ(p->loadingID(), kStateGain) << "the spinner moves to the second row";
        ASSERT_TRUE(waitUntil([&] { return p->loadingID().isEmpty(); }, kWaitMs));
        EXPECT_EQ(slotName(0), "Sorv Test State Gain");
        drainLoads(3);
        EXPECT_EQ(slotName(0), "Sorv Test State Gain") << "the overtaken slow load was dropped";
        EXPECT_EQ(haptics.softImpactCount(), 1);
    }
    // Fast first, slow second: the fast result arrives first but is stale.
    {
        auto p = picker(1);
        QSignalSpy dismissed(p.get(), &FXPicker::dismissRequested);
        p->loadEffect(kStateGain);
        p->loadEffect(kSlowGain);
        ASSERT_TRUE(waitUntil([&] { return p->loadingID().isEmpty(); }, kWaitMs));
        EXPECT_EQ(slotName(1), "Sorv Test Slow Gain");
        EXPECT_EQ(dismissed.count(), 1);
    }
}

TEST_F(Picker, ClosingWhileALoadRunsDropsIt)
{
    auto p = picker(2);
    QSignalSpy dismissed(p.get(), &FXPicker::dismissRequested);
    p->loadEffect(kSlowGain);
    p->disappear();
    drainLoads(3);
    EXPECT_EQ(slotName(2), "") << "the slot stays as it was";
    EXPECT_EQ(p->errorMsg(), "");
    EXPECT_EQ(dismissed.count(), 0);

    // A picker already gone when its load completes is not called back.
    auto gone = picker(2);
    gone->loadEffect(kSlowGain);
    gone.reset();
    EXPECT_TRUE(waitUntil([&] { return slotName(2) == "Sorv Test Slow Gain"; }, kWaitMs));
}

} // namespace
