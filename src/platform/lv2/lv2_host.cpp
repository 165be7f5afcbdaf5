/*
 * Lists the installed LV2 plug-ins that can serve as effects and turns a chosen one into a running
 * unit. Listing walks lilv's plug-ins under the world's mutex, filters them by ports, class and
 * required features, copies what the list needs into plain values and sorts those by name. Loading
 * goes the other way, from a stored URI back to the lilv plug-in, which LV2EffectUnit::create
 * receives while the mutex is still held. The host keeps no data of its own; what the functions
 * share is the LV2World singleton.
 */
#include "platform/lv2/lv2_effect_unit.h"
#include "platform/lv2/lv2_unit.h"
#include "platform/lv2/lv2_world.h"

#include <lv2/state/state.h>

#include <QCollator>

#include <algorithm>
#include <set>

namespace sorv {

namespace {

// Call with the world's mutex held.
bool isGeneratorOrInstrument(LilvWorld* world, const LilvPlugin* plugin)
{
    LV2World& w = LV2World::instance();
    const LilvNode* generator = w.node(LV2_CORE__GeneratorPlugin);
    const LilvNode* instrument = w.node(LV2_CORE__InstrumentPlugin);
    const LilvPluginClasses* classes = lilv_world_get_plugin_classes(world);
    const LilvPluginClass* cls = lilv_plugin_get_class(plugin);
    // Climbs the class tree, so a subclass counts too: an oscillator class fails the test at depth
    // 0 and its parent, the generator class, matches at depth 1. A missing class, a missing parent
    // or a class that is its own parent ends the climb, and the cap of 16 stops a cycle in plug-in
    // data.
    for (int depth = 0; cls && depth < 16; ++depth) {
        const LilvNode* uri = lilv_plugin_class_get_uri(cls);
        if (lilv_node_equals(uri, generator) || lilv_node_equals(uri, instrument))
            return true;
        const LilvNode* parent = lilv_plugin_class_get_parent_uri(cls);
        if (!parent || lilv_node_equals(parent, uri))
            break;
        cls = lilv_plugin_classes_get_by_uri(classes, parent);
    }
    return false;
}

bool hasAudioInAndOut(const LilvPlugin* plugin)
{
    LV2World& w = LV2World::instance();
    const LilvNode* audio = w.node(LV2_CORE__AudioPort);
    // lilv counts the ports that have all the listed classes; the nullptr ends the variable
    // argument list and must stay last.
    return lilv_plugin_get_num_ports_of_class(plugin, audio, w.node(LV2_CORE__InputPort), nullptr) > 0 &&
        lilv_plugin_get_num_ports_of_class(plugin, audio, w.node(LV2_CORE__OutputPort), nullptr) > 0;
}

bool providesRequiredFeatures(const LilvPlugin* plugin)
{
    LV2World& w = LV2World::instance();
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    // A plug-in that requires nothing skips the loop and passes.
    bool ok = true;
    LILV_FOREACH(nodes, i, required)
    ok = ok && w.providesFeature(lilv_node_as_uri(lilv_nodes_get(required, i)));
    lilv_nodes_free(required);
    return ok;
}

// The label of the plug-in's own class without the word "Plugin"; none for the base class every
// plug-in has. Call with the
// world's mutex held.
QString classLabel(const LilvPlugin* plugin)
{
    const LilvPluginClass* cls = lilv_plugin_get_class(plugin);
    if (!cls || lilv_node_equals(lilv_plugin_class_get_uri(cls), LV2World::instance().node(LV2_CORE__Plugin)))
        return {};
    const LilvNode* label = lilv_plugin_class_get_label(cls);
    QString text = label ? QString::fromUtf8(lilv_node_as_string(label)) : QString();
    // The schema says "Delay Plugin", "Amplifier Plugin" …; a list of plug-ins says "Delay".
    if (text.endsWith(QLatin1String(" Plugin")))
        text.chop(7);
    return text;
}

// Takes ownership of the node and frees it, so pass nodes the caller owns, as lilv's name getters
// return, not borrowed ones such as a class label. Null gives an empty string.
QString nodeText(LilvNode* node)
{
    QString text = node ? QString::fromUtf8(lilv_node_as_string(node)) : QString();
    lilv_node_free(node);
    return text;
}

class LV2Host final : public EffectHost {
public:
    std::vector<EffectInfo> installedEffects() override
    {
        LV2World& w = LV2World::instance();
        std::vector<EffectInfo> list;
        {
            std::lock_guard lock(w.mutex());
            const LilvPlugins* plugins = lilv_world_get_all_plugins(w.world());
            std::set<std::string> seen;
            const LilvNode* stateInterface = w.node(LV2_STATE__interface);
            LILV_FOREACH(plugins, i, plugins)
            {
                const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
                std::string uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
                if (seen.count(uri) || !hasAudioInAndOut(plugin) || isGeneratorOrInstrument(w.world(), plugin) ||
                    !providesRequiredFeatures(plugin))
                    continue;
                // Copies the URI into the set before the move below empties the local string.
                seen.insert(uri);
                EffectInfo info;
                info.description.uri = std::move(uri);
                info.description.flags =
                    lilv_plugin_has_extension_data(plugin, stateInterface) ? kEffectFlagFullState : 0;
                info.name = nodeText(lilv_plugin_get_name(plugin));
                info.manufacturerName = nodeText(lilv_plugin_get_author_name(plugin));
                info.category = classLabel(plugin);
                list.push_back(std::move(info));
            }
        }
        // Sorting needs no lock, since the list holds copies and no lilv pointers. Equal names
        // keep lilv's order.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(list.begin(), list.end(), [&](const EffectInfo& a, const EffectInfo& b) {
            return collator.compare(a.name, b.name) < 0;
        });
        return list;
    }

    EffectLoadResult instantiate(const EffectDescription& description, double sampleRate,
                                 std::uint32_t maxFrames) override
    {
        LV2World& w = LV2World::instance();
        // Held until create returns, because create expects its caller to hold it.
        std::lock_guard lock(w.mutex());
        LilvNode* uri = lilv_new_uri(w.world(), description.uri.c_str());
        const LilvPlugin* plugin = uri ? lilv_plugins_get_by_uri(lilv_world_get_all_plugins(w.world()), uri) : nullptr;
        // The node served for the lookup alone; the plug-in found belongs to the world and
        // outlives it.
        lilv_node_free(uri);
        if (!plugin)
            return {nullptr, EffectLoadFailure::notFound, kEffectStatusNotFound,
                    QStringLiteral("no installed plug-in ") + QString::fromStdString(description.uri)};
        return LV2EffectUnit::create(plugin, sampleRate, maxFrames);
    }
};

} // namespace

EffectHost& lv2Host()
{
    static LV2Host host;
    return host;
}

} // namespace sorv
