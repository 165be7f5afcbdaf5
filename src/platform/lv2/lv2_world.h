#pragma once

// The process-wide lilv world and the URID map every LV2 instance shares. Only the LV2 host
// files include this header: nothing outside src/platform/lv2_* sees lilv.

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorv {

class LV2World {
public:
    // Loads every bundle on LV2_PATH (or lilv's default path) the first time it is called.
    static LV2World& instance();

    LilvWorld* world() const { return world_; }
    // lilv is not thread-safe: every use of the world, its plug-ins and their states holds this.
    // Recursive: a unit that fails half-way through its creation is torn down under the lock.
    std::recursive_mutex& mutex() { return mutex_; }

    LV2_URID_Map* uridMap() { return &map_; }
    LV2_URID_Unmap* uridUnmap() { return &unmap_; }
    LV2_URID map(const char* uri);

    // Interned, lives as long as the world. Call with mutex() held.
    const LilvNode* node(const char* uri);

    // Features a plug-in may require for us to list and load it.
    bool providesFeature(const std::string& uri) const;

    LV2World(const LV2World&) = delete;
    LV2World& operator=(const LV2World&) = delete;

private:
    LV2World();
    ~LV2World();

    static LV2_URID mapCallback(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapCallback(LV2_URID_Unmap_Handle handle, LV2_URID urid);

    LilvWorld* world_ = nullptr;
    std::recursive_mutex mutex_;
    std::mutex uridMutex_;
    std::unordered_map<std::string, LV2_URID> uris_;
    std::vector<const std::string*> byUrid_; // index = urid - 1
    std::unordered_map<std::string, LilvNode*> nodes_;
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
};

} // namespace sorv
