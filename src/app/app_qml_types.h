#pragma once

namespace sorv {

class PostPulloutModel;
class QXTrainingStore;
class QXWhatsNewStore;
class SorvApp;
class SorvRecordRequest;
class SorvRecordRequestGate;
class VideoPulloutModel;

// The app-wide objects the root view reads, each made once by the composition root.
struct AppQmlObjects {
    SorvApp& app;
    SorvRecordRequest& request;
    SorvRecordRequestGate& gate;
    QXWhatsNewStore& whatsNew;
    QXTrainingStore& training;
    PostPulloutModel& postPullout;
    VideoPulloutModel& videoPullout;
};

// Registers them under "Sorv.App" 1.0 as the singletons "SorvApp", "RecordRequest",
// "RecordRequestGate", "WhatsNew", "Training", "PostPullout" and "VideoPullout". Called once per
// process, before any engine loads a file that imports the module; the objects must outlive every
// QML engine.
void registerAppQmlTypes(const AppQmlObjects& objects);

} // namespace sorv
