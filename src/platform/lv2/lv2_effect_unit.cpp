/*
 * Runs an LV2 plug-in as a stereo effect through lilv. create checks features and ports, stages
 * the parameter defaults and then makes the instances, one for a stereo plug-in and two for a mono
 * one. Parameter values live in staging_, an array of atomic floats: setParam and the state
 * restore write there, param and the state save read there, and render copies the values into each
 * instance before running it. Saving, restoring and destroying hold the LV2World mutex, while
 * render takes no lock.
 */
#include "platform/lv2/lv2_effect_unit.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-props/port-props.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>

#include <QStringList>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace sorv {

namespace {

constexpr std::size_t kAtomBufferBytes = 8192;

int logVPrintf(LV2_Log_Handle, LV2_URID, const char* fmt, va_list ap)
{
    // Plug-ins may log from run(); stderr is unbuffered and the lines are rare.
    return std::vfprintf(stderr, fmt, ap);
}

int logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int n = logVPrintf(handle, type, fmt, ap);
    va_end(ap);
    return n;
}

// Compares full unit URIs. A unit outside the table, or the empty string that describeParams
// passes for a port without one, gives no label.
std::optional<QString> unitLabelFor(const std::string& unit)
{
    static const std::pair<const char*, const char*> table[] = {
        {LV2_UNITS__pc, "%"},  {LV2_UNITS__s, "s"},     {LV2_UNITS__hz, "Hz"}, {LV2_UNITS__cent, "¢"},
        {LV2_UNITS__db, "dB"}, {LV2_UNITS__bpm, "BPM"}, {LV2_UNITS__ms, "ms"},
    };
    for (const auto& [uri, label] : table)
        if (unit == uri)
            return QString::fromUtf8(label);
    return std::nullopt;
}

// The port's logarithmic property wins over its unit, so a logarithmic port in ms gets logAudio,
// not squared. Without that property Hz is logAudio, s and ms are squared, and dB, percent or no
// unit stay linear.
ParamScale scaleFor(bool logarithmic, const std::string& unit)
{
    if (logarithmic)
        return ParamScale::logAudio;
    if (unit == LV2_UNITS__ms)
        return ParamScale::squared;
    if (unit == LV2_UNITS__hz)
        return ParamScale::logAudio;
    if (unit == LV2_UNITS__s)
        return ParamScale::squared;
    return ParamScale::linear;
}

QString describeSide(const char* label, double rate, std::size_t channels)
{
    return QStringLiteral("%1 %2Hz %3ch").arg(QLatin1String(label)).arg(qint64(rate)).arg(channels);
}

} // namespace

LV2EffectUnit::LV2EffectUnit(const LilvPlugin* plugin, double sampleRate, std::uint32_t maxFrames)
    : plugin_(plugin), maxFrames_(maxFrames), sampleRateF_(float(sampleRate)),
      maxBlock_(std::int32_t(maxFrames))
{}

EffectLoadResult LV2EffectUnit::create(const LilvPlugin* plugin, double sampleRate, std::uint32_t maxFrames)
{
    LV2World& w = LV2World::instance();
    std::unique_ptr<LV2EffectUnit> unit(new LV2EffectUnit(plugin, sampleRate, maxFrames));

    if (const LilvNodes* required = lilv_plugin_get_required_features(plugin)) {
        LILV_FOREACH(nodes, i, required)
        {
            const std::string uri = lilv_node_as_uri(lilv_nodes_get(required, i));
            if (!w.providesFeature(uri)) {
                lilv_nodes_free(const_cast<LilvNodes*>(required));
                return {nullptr, EffectLoadFailure::instantiate, kEffectStatusFailedInitialization,
                        QStringLiteral("requires unsupported feature ") + QString::fromStdString(uri)};
            }
        }
        lilv_nodes_free(const_cast<LilvNodes*>(required));
    }

    const LilvNode* audioClass = w.node(LV2_CORE__AudioPort);
    const LilvNode* controlClass = w.node(LV2_CORE__ControlPort);
    const LilvNode* atomClass = w.node(LV2_ATOM__AtomPort);
    const LilvNode* cvClass = w.node(LV2_CORE__CVPort);
    const LilvNode* inputClass = w.node(LV2_CORE__InputPort);
    const LilvNode* optional = w.node(LV2_CORE__connectionOptional);

    const std::uint32_t count = lilv_plugin_get_num_ports(plugin);
    unit->ports_.resize(count);
    for (std::uint32_t p = 0; p < count; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        Port& info = unit->ports_[p];
        info.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        const bool input = lilv_port_is_a(plugin, port, inputClass);
        if (lilv_port_is_a(plugin, port, audioClass)) {
            info.kind = input ? PortKind::audioIn : PortKind::audioOut;
            (input ? unit->audioIns_ : unit->audioOuts_).push_back(p);
        } else if (lilv_port_is_a(plugin, port, controlClass)) {
            info.kind = input ? PortKind::controlIn : PortKind::controlOut;
        } else if (lilv_port_is_a(plugin, port, atomClass)) {
            info.kind = input ? PortKind::atomIn : PortKind::atomOut;
        } else if (lilv_port_is_a(plugin, port, cvClass)) {
            info.kind = PortKind::cv;
        } else if (!lilv_port_has_property(plugin, port, optional)) {
            return {nullptr, EffectLoadFailure::incompatibleFormat, kEffectStatusFormatNotSupported,
                    QStringLiteral("port ") + QString::fromStdString(info.symbol) + QStringLiteral(" of unknown type")};
        }
    }

    // A stereo slot takes a stereo plug-in as it is and a mono plug-in twice.
    const std::size_t ins = unit->audioIns_.size();
    const std::size_t outs = unit->audioOuts_.size();
    const bool stereo = ins == 2 && outs == 2;
    const bool mono = ins == 1 && outs == 1;
    if (!stereo && !mono) {
        const bool inBad = ins != outs || (ins != 1 && ins != 2);
        return {nullptr, EffectLoadFailure::incompatibleFormat, kEffectStatusFormatNotSupported,
                inBad ? describeSide("in:", sampleRate, ins) : describeSide("out:", sampleRate, outs)};
    }

    unit->sequenceType_ = w.map(LV2_ATOM__Sequence);
    unit->chunkType_ = w.map(LV2_ATOM__Chunk);
    unit->hasState_ = lilv_plugin_has_extension_data(plugin, w.node(LV2_STATE__interface));
    // Indexed by port number, not by position in params_, so a parameter id addresses its slot
    // directly. Slots of other port kinds stay 0.
    unit->staging_.reset(new std::atomic<float>[count]);
    for (std::uint32_t p = 0; p < count; ++p)
        unit->staging_[p].store(0.0f, std::memory_order_relaxed);
    // This must come after ports_ is classified and staging_ allocated, and before the instances
    // are made: it stores each default in staging_, from where the loop below gives it to the
    // controls.
    unit->describeParams();

    // Features.
    unit->options_[0] = {
        LV2_OPTIONS_INSTANCE, 0, w.map(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t), w.map(LV2_ATOM__Int),
        &unit->maxBlock_};
    unit->options_[1] = {
        LV2_OPTIONS_INSTANCE, 0, w.map(LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t), w.map(LV2_ATOM__Int),
        &unit->minBlock_};
    unit->options_[2] = {
        LV2_OPTIONS_INSTANCE, 0, w.map(LV2_PARAMETERS__sampleRate), sizeof(float), w.map(LV2_ATOM__Float),
        &unit->sampleRateF_};
    // The zeroed entry ends the options array. The entries above hold addresses of members of the
    // unit, which stay valid when the unique_ptr is moved out, because the unit itself does not
    // move.
    unit->options_[3] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    unit->log_ = {nullptr, &logPrintf, &logVPrintf};
    unit->mapFeature_ = {LV2_URID__map, w.uridMap()};
    unit->unmapFeature_ = {LV2_URID__unmap, w.uridUnmap()};
    unit->optionsFeature_ = {LV2_OPTIONS__options, unit->options_};
    unit->boundedFeature_ = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    unit->logFeature_ = {LV2_LOG__log, &unit->log_};
    unit->features_ = {&unit->mapFeature_,     &unit->unmapFeature_, &unit->optionsFeature_,
                       &unit->boundedFeature_, &unit->logFeature_,   nullptr};

    // render recognises a mono plug-in by finding two instances, so this count and the test there
    // must change together.
    const std::size_t instanceCount = mono ? 2 : 1;
    for (std::size_t n = 0; n < instanceCount; ++n) {
        LilvInstance* instance = lilv_plugin_instantiate(plugin, sampleRate, unit->features_.data());
        if (!instance)
            return {nullptr, EffectLoadFailure::instantiate, kEffectStatusFailedInitialization,
                    QStringLiteral("the plug-in refused to instantiate")};
        Instance& in = unit->instances_.emplace_back();
        in.instance = instance;
        in.controls.assign(count, 0.0f);
        in.atoms.resize(count);
        in.cvIn.assign(maxFrames, 0.0f);
        in.cvOut.assign(maxFrames, 0.0f);
        for (std::uint32_t p = 0; p < count; ++p) {
            switch (unit->ports_[p].kind) {
            case PortKind::controlIn:
                // A control input starts from its staged default and then falls through: input and
                // output controls alike are connected to their own cell in controls.
                in.controls[p] = unit->staging_[p].load(std::memory_order_relaxed);
                [[fallthrough]];
            case PortKind::controlOut:
                lilv_instance_connect_port(instance, p, &in.controls[p]);
                break;
            case PortKind::atomIn:
            case PortKind::atomOut:
                // Counted in 64-bit words, 8192 / 8 = 1024 of them, which also gives the 8-byte
                // alignment LV2 asks of atoms. The plug-in keeps the address, so the buffer must
                // not be reallocated while the instance is in use.
                in.atoms[p].assign(kAtomBufferBytes / sizeof(std::uint64_t), 0);
                lilv_instance_connect_port(instance, p, in.atoms[p].data());
                break;
            case PortKind::cv:
                lilv_instance_connect_port(instance, p,
                                           lilv_port_is_a(plugin, lilv_plugin_get_port_by_index(plugin, p), inputClass)
                                               ? in.cvIn.data()
                                               : in.cvOut.data());
                break;
            default:
                lilv_instance_connect_port(instance, p, nullptr);
                break;
            }
        }
        lilv_instance_activate(instance);
    }
    return {std::move(unit), EffectLoadFailure::none, 0, {}};
}

LV2EffectUnit::~LV2EffectUnit()
{
    std::lock_guard lock(LV2World::instance().mutex());
    for (Instance& in : instances_) {
        lilv_instance_deactivate(in.instance);
        lilv_instance_free(in.instance);
    }
}

// Builds one EffectParam for each control input and stages its default. The id is the port index:
// if ports 0 to 3 are audio and port 4 is a control input, the first parameter has id 4, not 0.
void LV2EffectUnit::describeParams()
{
    LV2World& w = LV2World::instance();
    const LilvNode* unitPred = w.node(LV2_UNITS__unit);
    const LilvNode* logProp = w.node(LV2_PORT_PROPS__logarithmic);
    for (std::uint32_t p = 0; p < ports_.size(); ++p) {
        if (ports_[p].kind != PortKind::controlIn)
            continue;
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, p);
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin_, port, &def, &min, &max);
        EffectParam param;
        param.id = p;
        LilvNode* name = lilv_port_get_name(plugin_, port);
        param.name = QString::fromUtf8(name ? lilv_node_as_string(name) : ports_[p].symbol.c_str());
        lilv_node_free(name);
        // A port that states no range gets 0 to 1. One with a range of 20 to 2000 but no default
        // starts at its minimum, 20.
        param.min = min ? lilv_node_as_float(min) : 0.0f;
        param.max = max ? lilv_node_as_float(max) : 1.0f;
        param.def = def ? lilv_node_as_float(def) : param.min;
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        std::string unit;
        if (LilvNodes* units = lilv_port_get_value(plugin_, port, unitPred)) {
            const LilvNode* u = lilv_nodes_get_first(units);
            if (u && lilv_node_is_uri(u))
                unit = lilv_node_as_uri(u);
            lilv_nodes_free(units);
        }
        param.unitLabel = unitLabelFor(unit);
        param.scale = scaleFor(lilv_port_has_property(plugin_, port, logProp), unit);
        staging_[p].store(param.def, std::memory_order_relaxed);
        params_.push_back(std::move(param));
    }
}

// Renders one block of at most maxFrames_ frames. A longer one is refused before the outputs are
// touched, because the CV buffers and the block length announced to the plug-in are sized for
// maxFrames_. Staged values arrive through relaxed atomic loads, so a change made during a block
// is picked up by the next one at the latest.
int LV2EffectUnit::render(const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames,
                          std::uint64_t) noexcept
{
    if (frames > maxFrames_)
        return kEffectStatusFormatNotSupported;
    const bool mono = instances_.size() == 2;
    for (std::size_t n = 0; n < instances_.size(); ++n) {
        Instance& in = instances_[n];
        for (std::uint32_t p = 0; p < ports_.size(); ++p) {
            switch (ports_[p].kind) {
            case PortKind::controlIn:
                in.controls[p] = staging_[p].load(std::memory_order_relaxed);
                break;
            case PortKind::atomIn: {
                auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(in.atoms[p].data());
                // An atom's size leaves out its own 8-byte header, so a sequence holding just its
                // 8-byte body is an empty one: the plug-in receives no events. It is written again
                // for each block in case the plug-in changed the buffer.
                seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
                seq->atom.type = sequenceType_;
                seq->body.unit = 0;
                seq->body.pad = 0;
                break;
            }
            case PortKind::atomOut: {
                auto* atom = reinterpret_cast<LV2_Atom*>(in.atoms[p].data());
                // On an output port the host states the room available before each run: 8192 - 8 =
                // 8184 bytes after the header. The plug-in overwrites this with the size it
                // produced, so it has to be set again every time.
                atom->size = std::uint32_t(kAtomBufferBytes - sizeof(LV2_Atom));
                atom->type = chunkType_;
                break;
            }
            default:
                break;
            }
        }
        // With a mono plug-in, instance 0 takes the left channel and instance 1 the right; a
        // stereo one gets its second pair below. The caller's buffers may differ from block to
        // block, hence the reconnecting on each call.
        const float* left = mono ? (n == 0 ? inL : inR) : inL;
        float* leftOut = mono ? (n == 0 ? outL : outR) : outL;
        lilv_instance_connect_port(in.instance, audioIns_[0], const_cast<float*>(left));
        lilv_instance_connect_port(in.instance, audioOuts_[0], leftOut);
        if (!mono) {
            lilv_instance_connect_port(in.instance, audioIns_[1], const_cast<float*>(inR));
            lilv_instance_connect_port(in.instance, audioOuts_[1], outR);
        }
        lilv_instance_run(in.instance, frames);
    }
    return 0;
}

std::optional<float> LV2EffectUnit::param(std::uint32_t id) const
{
    if (id >= ports_.size() || ports_[id].kind != PortKind::controlIn)
        return std::nullopt;
    return staging_[id].load(std::memory_order_relaxed);
}

// An unknown id, a port that is not a control input, NaN and infinity are ignored silently. The
// value is not clamped to the parameter's min and max.
void LV2EffectUnit::setParam(std::uint32_t id, float value)
{
    if (id >= ports_.size() || ports_[id].kind != PortKind::controlIn || !std::isfinite(value))
        return;
    staging_[id].store(value, std::memory_order_relaxed);
}

int LV2EffectUnit::portIndex(const char* symbol) const
{
    for (std::size_t p = 0; p < ports_.size(); ++p)
        if (ports_[p].symbol == symbol)
            return int(p);
    return -1;
}

// Called back by lilv while fullState saves. The result points into portValueScratch_, so it holds
// only until the next call. A null pointer with size and type 0 says that the symbol has no value
// to save.
const void* LV2EffectUnit::portValue(const char* symbol, void* user, std::uint32_t* size, std::uint32_t* type)
{
    auto* self = static_cast<LV2EffectUnit*>(user);
    const int p = self->portIndex(symbol);
    if (p < 0 || self->ports_[p].kind != PortKind::controlIn) {
        *size = 0;
        *type = 0;
        return nullptr;
    }
    self->portValueScratch_ = self->staging_[p].load(std::memory_order_relaxed);
    *size = sizeof(float);
    *type = LV2World::instance().map(LV2_ATOM__Float);
    return &self->portValueScratch_;
}

// Called back by lilv while setFullState restores. Float, double and 32-bit integer values are
// taken when type and size agree, and become float; with others the parameter keeps its value. The
// result goes through setParam, which drops non-finite numbers.
void LV2EffectUnit::setPortValue(const char* symbol, void* user, const void* value, std::uint32_t size,
                                 std::uint32_t type)
{
    auto* self = static_cast<LV2EffectUnit*>(user);
    const int p = self->portIndex(symbol);
    if (p < 0 || self->ports_[p].kind != PortKind::controlIn)
        return;
    LV2World& w = LV2World::instance();
    float v;
    if (type == w.map(LV2_ATOM__Float) && size == sizeof(float))
        std::memcpy(&v, value, sizeof v);
    else if (type == w.map(LV2_ATOM__Double) && size == sizeof(double)) {
        double d;
        std::memcpy(&d, value, sizeof d);
        v = float(d);
    } else if (type == w.map(LV2_ATOM__Int) && size == sizeof(std::int32_t)) {
        std::int32_t i;
        std::memcpy(&i, value, sizeof i);
        v = float(i);
    } else
        return;
    self->setParam(std::uint32_t(p), v);
}

// Saves instance 0 alone, even for a mono pair, whose two instances are driven by the same staged
// values. Without the plug-in's state extension nothing is returned, even if it has parameters.
std::optional<QByteArray> LV2EffectUnit::fullState()
{
    if (!hasState_ || instances_.empty())
        return std::nullopt;
    LV2World& w = LV2World::instance();
    std::lock_guard lock(w.mutex());
    LilvState* state = lilv_state_new_from_instance(plugin_, instances_[0].instance, w.uridMap(), nullptr, nullptr,
                                                    nullptr, nullptr, &LV2EffectUnit::portValue, this,
                                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
    if (!state)
        return std::nullopt;
    char* text = lilv_state_to_string(w.world(), w.uridMap(), w.uridUnmap(), state, "urn:sorv:state", nullptr);
    lilv_state_free(state);
    if (!text)
        return std::nullopt;
    QByteArray bytes(text);
    lilv_free(text);
    return bytes;
}

bool LV2EffectUnit::setFullState(const QByteArray& bytes)
{
    if (!hasState_ || instances_.empty())
        return false;
    LV2World& w = LV2World::instance();
    std::lock_guard lock(w.mutex());
    const std::string text = bytes.toStdString();
    LilvState* state = lilv_state_new_from_string(w.world(), w.uridMap(), text.c_str());
    if (!state)
        return false;
    const LilvNode* stateFor = lilv_state_get_plugin_uri(state);
    // A state saved from another plug-in is refused before any instance or parameter is touched.
    if (!stateFor || !lilv_node_equals(stateFor, lilv_plugin_get_uri(plugin_))) {
        lilv_state_free(state);
        return false;
    }
    // Both instances of a mono pair get the same state. Port values land in the shared staging_ on
    // each pass, so the second pass stores the same numbers again.
    for (Instance& in : instances_)
        lilv_state_restore(state, in.instance, &LV2EffectUnit::setPortValue, this, 0, features_.data());
    lilv_state_free(state);
    return true;
}

bool lv2StateIsConfined(const QByteArray& turtle)
{
    // lilv writes the plug-in's file paths as atom:Path literals or file: IRIs. A saved state
    // that came from elsewhere (the family's shared patch) must not make the plug-in open files
    // of its choosing: any such path is refused unless it is relative and stays below the state
    // folder.
    const QString text = QString::fromUtf8(turtle);
    if (text.contains(QLatin1String("<file:"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("\"file:"), Qt::CaseInsensitive))
        return false;
    static const QLatin1String markers[] = {QLatin1String("atom:Path"), QLatin1String(LV2_ATOM__Path)};
    for (const QLatin1String& marker : markers) {
        qsizetype at = 0;
        while ((at = text.indexOf(marker, at)) >= 0) {
            // The literal precedes its datatype: "value"^^atom:Path.
            const qsizetype caret = text.lastIndexOf(QLatin1String("^^"), at);
            const qsizetype close = caret > 0 ? text.lastIndexOf(QLatin1Char('"'), caret) : -1;
            // Searching backwards, "a/b.wav"^^atom:Path at the start of a text has its marker at
            // 11, the carets at 9, the closing quote at 8 and the opening one at 0, so the path is
            // the 7 characters from 1. If no quotes or carets come before the marker, open is -1
            // and the state is refused.
            const qsizetype open = close > 0 ? text.lastIndexOf(QLatin1Char('"'), close - 1) : -1;
            if (open < 0)
                return false;
            const QString path = text.mid(open + 1, close - open - 1);
            // The split compares whole path components, so "a/../b" is refused while "a..b/c" is
            // not.
            if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('~')) ||
                path.split(QLatin1Char('/')).contains(QLatin1String("..")) || path.contains(QLatin1Char('\\')))
                return false;
            at += marker.size();
        }
    }
    return true;
}

// With a mono pair this is the instance that plays the left channel; the other one is not
// reachable from here.
void* LV2EffectUnit::instanceHandle() const
{
    return instances_.empty() ? nullptr : lilv_instance_get_handle(instances_[0].instance);
}

} // namespace sorv
