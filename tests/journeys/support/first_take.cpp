#include "journeys/support/first_take.h"

#include "journeys/support/journey_app.h"
#include "journeys/support/tone_rig.h"

#include <gtest/gtest.h>

#include <QTest>

namespace sorv::test {

void launchOnANewSketch(JourneyApp& app, ToneRig& sound)
{
    ASSERT_TRUE(sound.ready()) << "no JACK server";
    ASSERT_TRUE(app.launch());
    if (!app.waitForItem("clusterRecord", 5000)) {
        ASSERT_TRUE(app.click("newRecordingButton"));
    }
    ASSERT_TRUE(app.waitForItem("clusterRecord")) << app.log().toStdString();
    ASSERT_TRUE(sound.waitUntilWired()) << "the tone never reached the app's inputs";
}

void recordATake(JourneyApp& app)
{
    QQuickItem* record = app.waitForItem("clusterRecord");
    ASSERT_TRUE(record);
    app.clickAt(record);
    ASSERT_TRUE(app.waitForEvent("engine.rec.first", 1, 10000)) << app.log().toStdString();
    QTest::qWait(1500);
    app.clickAt(record);
    ASSERT_TRUE(app.waitForEvent("take.save.ok", 1, 20000)) << app.log().toStdString();
}

} // namespace sorv::test
