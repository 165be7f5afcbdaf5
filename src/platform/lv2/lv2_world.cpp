/*
 * Keeps one lilv world per process, with a cache of URI nodes and a two-way table between URI
 * strings and numeric URIDs. The constructor stores `this` as the handle in both URID structs, so
 * a plug-in calling through them and host code calling map() fill the same table. That table has
 * its own mutex, while the node cache takes no lock here.
 */
#include "platform/lv2/lv2_world.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>

#include <array>

namespace sorv {

namespace {

constexpr std::array kProvidedFeatures = {
    LV2_URID__map,
    LV2_URID__unmap,
    LV2_OPTIONS__options,
    LV2_BUF_SIZE__boundedBlockLength,
    LV2_LOG__log,
    // Properties some bundles list as features; they ask nothing of the host we don't already do.
    "http://lv2plug.in/ns/lv2core#hardRTCapable",
    "http://lv2plug.in/ns/lv2core#isLive",
    "http://lv2plug.in/ns/lv2core#inPlaceBroken",
};

} // namespace

LV2World& LV2World::instance()
{
    // Never destroyed: plug-in libraries may still be mapped by instances torn down at exit.
    static LV2World* world = new LV2World();
    return *world;
}

LV2World::LV2World()
{
    world_ = lilv_world_new();
    lilv_world_load_all(world_);
    map_.handle = this;
    map_.map = &LV2World::mapCallback;
    unmap_.handle = this;
    unmap_.unmap = &LV2World::unmapCallback;
}

LV2World::~LV2World()
{
    // The nodes were made from the world, so they are freed before it.
    for (auto& [uri, node] : nodes_)
        lilv_node_free(node);
    lilv_world_free(world_);
}

LV2_URID LV2World::map(const char* uri)
{
    return mapCallback(this, uri);
}

LV2_URID LV2World::mapCallback(LV2_URID_Map_Handle handle, const char* uri)
{
    auto* self = static_cast<LV2World*>(handle);
    if (!uri)
        return 0;
    std::lock_guard lock(self->uridMutex_);
    // A new URI gets the count so far plus one: the first is 1, and 0 stays free to mean no URID.
    // A URI seen before keeps its number.
    auto [it, inserted] = self->uris_.try_emplace(uri, LV2_URID(self->byUrid_.size() + 1));
    if (inserted)
        self->byUrid_.push_back(&it->first);
    return it->second;
}

const char* LV2World::unmapCallback(LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    auto* self = static_cast<LV2World*>(handle);
    std::lock_guard lock(self->uridMutex_);
    // With three URIs mapped, 1 to 3 are valid and 0 or 4 gives null.
    if (urid == 0 || urid > self->byUrid_.size())
        return nullptr;
    return self->byUrid_[urid - 1]->c_str();
}

const LilvNode* LV2World::node(const char* uri)
{
    auto it = nodes_.find(uri);
    if (it == nodes_.end())
        it = nodes_.emplace(uri, lilv_new_uri(world_, uri)).first;
    return it->second;
}

bool LV2World::providesFeature(const std::string& uri) const
{
    for (const char* f : kProvidedFeatures)
        if (uri == f)
            return true;
    return false;
}

} // namespace sorv
