/*
 * Builds the one process-wide PellimarCloud on first call, over a CouchCloudBackend configured
 * from user defaults.
 */
#include "suite/cloud_couch_backend.h"
#include "suite/pellimar_cloud.h"

namespace sorv {

PellimarCloud& PellimarCloud::shared()
{
    static PellimarCloud instance(
        Services{std::make_shared<CouchCloudBackend>(CloudServerConfig::fromUserDefaults()), {}, {}, {}});
    return instance;
}

} // namespace sorv
