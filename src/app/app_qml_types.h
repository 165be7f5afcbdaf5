#pragma once

// The app-wide objects the root view reads, as the module "Sorv.App" shows them to QML, each made
// once by the composition root and handed in by provideAppToQml: the singletons SorvApp,
// RecordRequest, RecordRequestGate, WhatsNew, Training, PostPullout and VideoPullout.

#include "app/sorv_app.h"
#include "launch/sorv_record_request.h"
#include "launch/sorv_record_request_gate.h"
#include "onboarding/qx_training_store.h"
#include "onboarding/qx_whats_new_store.h"
#include "platform/qml/qml_singleton.h"
#include "screens/share/post_pullout_model.h"
#include "screens/video/video_pullout_model.h"

#include <QtQml/qqml.h>

namespace sorv {

struct SorvAppQml {
    Q_GADGET
    QML_FOREIGN(sorv::SorvApp)
    QML_NAMED_ELEMENT(SorvApp)
    QML_SINGLETON
public:
    static SorvApp* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<SorvApp>::create(qml, js); }
};

struct SorvRecordRequestQml {
    Q_GADGET
    QML_FOREIGN(sorv::SorvRecordRequest)
    QML_NAMED_ELEMENT(RecordRequest)
    QML_SINGLETON
public:
    static SorvRecordRequest* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<SorvRecordRequest>::create(qml, js); }
};

struct SorvRecordRequestGateQml {
    Q_GADGET
    QML_FOREIGN(sorv::SorvRecordRequestGate)
    QML_NAMED_ELEMENT(RecordRequestGate)
    QML_SINGLETON
public:
    static SorvRecordRequestGate* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<SorvRecordRequestGate>::create(qml, js); }
};

struct QXWhatsNewStoreQml {
    Q_GADGET
    QML_FOREIGN(sorv::QXWhatsNewStore)
    QML_NAMED_ELEMENT(WhatsNew)
    QML_SINGLETON
public:
    static QXWhatsNewStore* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<QXWhatsNewStore>::create(qml, js); }
};

struct QXTrainingStoreQml {
    Q_GADGET
    QML_FOREIGN(sorv::QXTrainingStore)
    QML_NAMED_ELEMENT(Training)
    QML_SINGLETON
public:
    static QXTrainingStore* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<QXTrainingStore>::create(qml, js); }
};

struct PostPulloutModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::PostPulloutModel)
    QML_NAMED_ELEMENT(PostPullout)
    QML_SINGLETON
public:
    static PostPulloutModel* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<PostPulloutModel>::create(qml, js); }
};

struct VideoPulloutModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::VideoPulloutModel)
    QML_NAMED_ELEMENT(VideoPullout)
    QML_SINGLETON
public:
    static VideoPulloutModel* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<VideoPulloutModel>::create(qml, js); }
};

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

// Hands them to QML. Main thread, once, before any engine loads a file that imports "Sorv.App"; the
// objects must outlive every engine.
void provideAppToQml(const AppQmlObjects& objects);

} // namespace sorv
