/*
 * Hands each app-wide object to the QmlSingleton of its own type, the same template whose create
 * the header's QML wrappers call to get the instance.
 */
#include "app/app_qml_types.h"

namespace sorv {

void provideAppToQml(const AppQmlObjects& objects)
{
    QmlSingleton<SorvApp>::provide(objects.app);
    QmlSingleton<SorvRecordRequest>::provide(objects.request);
    QmlSingleton<SorvRecordRequestGate>::provide(objects.gate);
    QmlSingleton<QXWhatsNewStore>::provide(objects.whatsNew);
    QmlSingleton<QXTrainingStore>::provide(objects.training);
    QmlSingleton<PostPulloutModel>::provide(objects.postPullout);
    QmlSingleton<VideoPulloutModel>::provide(objects.videoPullout);
}

} // namespace sorv
