/*
 * Copies the audio setup between the user's QSettings and the two live objects that hold it,
 * EngineSetup and InputProcessor. load() judges each value by itself, so one missing or unreadable
 * entry doesn't keep the others from being applied.
 */
#include "audio/engine_settings.h"

#include "audio/engine_setup.h"
#include "audio/input_processor.h"
#include "platform/base/settings.h"

namespace sorv::EngineSettings {

namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// QSettings keeps INI values as text; a value that is not a number reads as absent.
std::optional<double> storedDouble(const QSettings& s, const char* name)
{
    const QVariant v = s.value(key(name));
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

} // namespace

void load(EngineSetup& setup, InputProcessor& processor)
{
    auto s = Settings::user();
    const QVariant uid = s->value(key(kInputUIDKey));
    // An absent key clears any input already in the setup, matching save(), which removes the key
    // for no preference.
    setup.inputUID = uid.isValid() ? std::optional<QString>(uid.toString()) : std::nullopt;

    bool ok = false;
    // Parsed as 64 bits so the range is checked before narrowing: 3000000000 is turned down here
    // instead of being cut to a wrong int.
    const qlonglong frames = s->value(key(kBufferFramesKey)).toLongLong(&ok);
    if (ok && frames >= kMinBufferFrames && frames <= INT32_MAX)
        setup.bufferFrames = int(frames);

    // Without a stored gain the processor keeps its own, while pan and distance below fall back to
    // 0.
    if (auto gain = storedDouble(*s, kGainKey))
        processor.setGain(float(*gain));
    processor.setPan(float(storedDouble(*s, kPanKey).value_or(0.0)));
    processor.setDistance(float(storedDouble(*s, kDistanceKey).value_or(0.0)));
    if (auto routing = inputRoutingFromRaw(s->value(key(kRoutingKey)).toString()))
        processor.setInputRouting(*routing);
}

void save(const EngineSetup& setup, const InputProcessor& processor)
{
    auto s = Settings::user();
    if (setup.inputUID)
        s->setValue(key(kInputUIDKey), *setup.inputUID);
    else
        s->remove(key(kInputUIDKey));
    s->setValue(key(kBufferFramesKey), setup.bufferFrames);
    s->setValue(key(kGainKey), double(processor.gain()));
    s->setValue(key(kPanKey), double(processor.pan()));
    s->setValue(key(kDistanceKey), double(processor.distance()));
    s->setValue(key(kRoutingKey), rawValue(processor.inputRouting()));
    s->sync();
}

} // namespace sorv::EngineSettings
