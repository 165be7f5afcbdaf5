#include "app/app_qml_types.h"

#include "app/sorv_app.h"
#include "launch/sorv_record_request.h"
#include "launch/sorv_record_request_gate.h"
#include "onboarding/qx_training_store.h"
#include "onboarding/qx_whats_new_store.h"
#include "platform/qml_singleton.h"
#include "screens/share/post_pullout_model.h"
#include "screens/video/video_pullout_model.h"

namespace sorv {

void registerAppQmlTypes(const AppQmlObjects& objects)
{
    constexpr const char* uri = "Sorv.App";
    registerQmlSingleton(uri, "SorvApp", objects.app);
    registerQmlSingleton(uri, "RecordRequest", objects.request);
    registerQmlSingleton(uri, "RecordRequestGate", objects.gate);
    registerQmlSingleton(uri, "WhatsNew", objects.whatsNew);
    registerQmlSingleton(uri, "Training", objects.training);
    registerQmlSingleton(uri, "PostPullout", objects.postPullout);
    registerQmlSingleton(uri, "VideoPullout", objects.videoPullout);
}

} // namespace sorv
