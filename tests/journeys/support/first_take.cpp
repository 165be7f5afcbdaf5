/*
 * Takes a journey from launch to a saved take; a failed ASSERT ends only the void step it is in,
 * so callers check for a fatal failure before going on.
 */
#include "journeys/support/first_take.h"

#include "journeys/support/journey_app.h"
#include "journeys/support/tone_rig.h"

#include <gtest/gtest.h>

namespace sorv::test {

bool openRecordingScreen(JourneyApp& app)
{
    // Whichever the launch shows first, however long a busy machine takes to show it.
    if (!app.waitFor([&] { return app.item("clusterRecord") || app.item("newRecordingButton"); }))
        return false;
    if (!app.item("clusterRecord") && !app.click("newRecordingButton"))
        return false;
    return app.waitForItem("clusterRecord") != nullptr;
}

void launchOnANewSketch(JourneyApp& app, ToneRig& sound)
{
    ASSERT_TRUE(sound.ready()) << sound.failure();
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openRecordingScreen(app)) << app.log().toStdString();
    ASSERT_TRUE(sound.waitUntilWired()) << "the tone never reached the app's inputs";
}

void recordATake(JourneyApp& app, ToneRig& sound)
{
    QQuickItem* record = app.waitForItem("clusterRecord");
    ASSERT_TRUE(record);
    app.clickAt(record);
    // Events are counted from the launch, so a count of 1 fits the launch's first take.
    ASSERT_TRUE(app.waitForEvent("engine.rec.first", 1)) << app.log().toStdString();
    // Timed from the first recorded audio and not from the click, so a slow start does not shorten
    // the take.
    ASSERT_TRUE(sound.waitForServer(1500)) << "the server stood still";
    app.clickAt(record);
    ASSERT_TRUE(app.waitForEvent("take.save.ok", 1)) << app.log().toStdString();
}

} // namespace sorv::test
