/*
 * Pins down how a pending request and a hold for one sketch add up to a single active state, and
 * how a gate keeps the what's-new and training sheets away while that state lasts. The request's
 * signals are counted directly after each call. The gate tests run the event loop between a change
 * and the check, so several changes made in a row are judged by their outcome.
 */
#include "launch/sorv_record_request.h"
#include "launch/sorv_record_request_gate.h"
#include "onboarding/qx_training_store.h"
#include "onboarding/qx_whats_new_store.h"
#include "onboarding/release_notes.h"
#include "onboarding/training_tracks.h"

#include "support/manual_scheduler.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>

using namespace sorv;

TEST(SorvRecordRequest, NotifiesOnlyRealChanges)
{
    SorvRecordRequest request;
    QSignalSpy pending(&request, &SorvRecordRequest::pendingChanged);
    QSignalSpy hold(&request, &SorvRecordRequest::holdForChanged);
    QSignalSpy active(&request, &SorvRecordRequest::activeChanged);
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();

    request.setPending(true);
    request.setPending(true);
    EXPECT_EQ(pending.count(), 1);
    EXPECT_EQ(active.count(), 1);

    request.setHoldFor(a);
    request.setHoldFor(a);
    EXPECT_EQ(hold.count(), 1);
    EXPECT_EQ(active.count(), 1); // still active: pending and held
    request.setHoldFor(b);
    EXPECT_EQ(hold.count(), 2);

    // The hold on b alone keeps the request active, so the count stays at 1 although pending has
    // ended.
    request.setPending(false);
    EXPECT_EQ(active.count(), 1);
    EXPECT_TRUE(request.active());

    request.releaseHold(a); // another sketch: nothing
    EXPECT_EQ(request.holdFor(), b);
    EXPECT_EQ(hold.count(), 2);
    // Hold has now changed three times (a, b, none), while active changed only twice: on with the
    // first pending, off here.
    request.releaseHold(b);
    EXPECT_FALSE(request.holdFor());
    EXPECT_EQ(hold.count(), 3);
    EXPECT_FALSE(request.active());
    EXPECT_EQ(active.count(), 2);
}

TEST(SorvRecordRequest, ArmIsConsumedOnceAndOnlyByItsSketch)
{
    SorvRecordRequest request;
    const QUuid armed = QUuid::createUuid(), other = QUuid::createUuid();
    EXPECT_FALSE(request.consumeArm(armed)); // nothing armed
    request.setArmID(armed);
    // A refused sketch must leave the arm in place, or the right one could not take it below.
    EXPECT_FALSE(request.consumeArm(other));
    EXPECT_EQ(request.armID(), armed);
    EXPECT_TRUE(request.consumeArm(armed));
    EXPECT_FALSE(request.consumeArm(armed));
    EXPECT_FALSE(request.armID());
}

TEST(SorvRecordRequestGate, WithdrawnSheetComesBackAfterTheHold)
{
    test::TempDir dir;
    QSettings defaults(dir.path() + "/defaults.ini", QSettings::IniFormat);
    // The stored 1.2.0 differs from the 1.3.0 given to the store, which leaves the notes pending.
    defaults.setValue(QXWhatsNewStore::kKey, "1.2.0");
    test::ManualScheduler scheduler;
    QXWhatsNewStore whatsNew(releaseNotes(), defaults, "1.3.0");
    QXTrainingStore training(trainingTracks(), defaults, scheduler);
    SorvRecordRequest request;
    SorvRecordRequestGate gate(request, whatsNew, training);
    QSignalSpy shown(&gate, &SorvRecordRequestGate::whatsNewShownChanged);
    EXPECT_TRUE(gate.whatsNewShown());

    training.setShowing(true);
    request.startRecording();
    QCoreApplication::processEvents();
    EXPECT_FALSE(gate.whatsNewShown());
    EXPECT_FALSE(training.showing());
    gate.whatsNewClosed(); // the withdrawn sheet's close: not a dismissal
    EXPECT_TRUE(whatsNew.pending());

    const QUuid sketch = QUuid::createUuid();
    // Between these two calls the request is neither pending nor held; no events run until both
    // are made.
    request.setPending(false);
    request.setHoldFor(sketch);
    QCoreApplication::processEvents();
    EXPECT_FALSE(gate.whatsNewShown()); // held for the sketch: still away, without a flash
    request.releaseHold(sketch);
    QCoreApplication::processEvents();
    EXPECT_TRUE(gate.whatsNewShown());
    EXPECT_FALSE(training.showing()); // the training sheet does not come back by itself
    // One change for hiding and one for the return; a flash in between would have added two more.
    EXPECT_EQ(shown.count(), 2);

    // The same call as before now meets a visible sheet, so it counts as a dismissal and 1.3.0
    // replaces 1.2.0 in the settings.
    gate.whatsNewClosed();
    QCoreApplication::processEvents();
    EXPECT_FALSE(gate.whatsNewShown());
    EXPECT_FALSE(whatsNew.pending());
    EXPECT_EQ(defaults.value(QXWhatsNewStore::kKey).toString(), QStringLiteral("1.3.0"));
}
