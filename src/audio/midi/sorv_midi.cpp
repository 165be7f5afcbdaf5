/*
 * Turns incoming MIDI words into callbacks through a stored, learnable map. start opens the ports
 * on a helper thread, and finishStart, queued back to this object's thread, records the result and
 * connects the sources. Received words take the same queued route into handleWord, which shows
 * each recognised event and passes notes and controllers to handleNote and handleCC; these either
 * complete a pending learn or look for matching bindings. enabled_, started_ and opening_ together
 * keep at most one open in progress, and a switch-off made meanwhile takes effect in finishStart.
 * Map changes made by learning are saved at once.
 */
#include "audio/midi/sorv_midi.h"

#include "platform/base/event_log.h"
#include "platform/base/settings.h"
#include "platform/threads/thread_handoff.h"

namespace sorv {

namespace {

constexpr int kBlinkMs = 120;
constexpr int kSetupSettleMs = 50;

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace

// Also the base that decodeMap overlays, so an action absent from the stored text keeps the
// binding given here.
const SorvMIDI::Map& SorvMIDI::defaultMap()
{
    static const Map map{
        {SorvMIDIAction::record, SorvMIDIBinding::note(36)},   {SorvMIDIAction::play, SorvMIDIBinding::note(38)},
        {SorvMIDIAction::rewind, SorvMIDIBinding::note(40)},   {SorvMIDIAction::loop, SorvMIDIBinding::note(41)},
        {SorvMIDIAction::loopIn, SorvMIDIBinding::note(43)},   {SorvMIDIAction::loopOut, SorvMIDIBinding::note(45)},
        {SorvMIDIAction::vibePrev, SorvMIDIBinding::note(47)}, {SorvMIDIAction::vibeNext, SorvMIDIBinding::note(48)},
        {SorvMIDIAction::monitor, SorvMIDIBinding::note(50)},  {SorvMIDIAction::xyX, SorvMIDIBinding::cc(10)},
        {SorvMIDIAction::xyY, SorvMIDIBinding::cc(74)},
    };
    return map;
}

SorvMIDI::SorvMIDI(std::unique_ptr<MIDIPorts> ports, QObject* parent)
    : QObject(parent), map_(defaultMap()), ports_(ports ? std::move(ports) : makeSystemMIDIPorts())
{
    blinkTask_.setSingleShot(true);
    blinkTask_.setTimerType(Qt::PreciseTimer);
    connect(&blinkTask_, &QTimer::timeout, this, [this] { setActivity(false); });

    // A backend waiting for its server (JACK started after the app) opens as it comes up.
    ports_->setOnAvailable([this] { callQueued(this, [this] { start(); }); });

    auto settings = Settings::user();
    const QVariant stored = settings->value(key(kEnabledKey));
    // Released first because setEnabled gets its own settings object to write the flag back.
    settings.reset();
    // With nothing stored, enabled_ stays true but the ports are not opened here; that waits for a
    // start call or the backend's notice.
    if (stored.isValid())
        setEnabled(stored.toBool());
    loadMap();
}

SorvMIDI::~SorvMIDI()
{
    // The MIDI threads call into this object: they must be gone before it is.
    if (ports_)
        ports_->setOnAvailable(nullptr);
    // An open in progress must finish before close, since the opener thread uses ports_ too. Its
    // queued finishStart is then dropped along with this object.
    if (opener_.joinable())
        opener_.join();
    if (ports_)
        ports_->close();
}

void SorvMIDI::setEnabled(bool enabled)
{
    const bool changed = enabled_ != enabled;
    enabled_ = enabled;
    if (changed)
        emit enabledChanged();
    applyEnabled();
}

void SorvMIDI::applyEnabled()
{
    {
        auto settings = Settings::user();
        settings->setValue(key(kEnabledKey), enabled_);
        settings->sync();
    }
    if (enabled_)
        start();
    else
        stop();
}

void SorvMIDI::setLearning(std::optional<SorvMIDIAction> action)
{
    if (learning_ == action)
        return;
    learning_ = action;
    emit learningChanged();
}

void SorvMIDI::setSources(const QStringList& sources)
{
    if (sources_ == sources)
        return;
    sources_ = sources;
    emit sourcesChanged();
}

void SorvMIDI::setActivity(bool on)
{
    if (activity_ == on)
        return;
    activity_ = on;
    emit activityChanged();
}

void SorvMIDI::start()
{
    // opening_ blocks a second start while the opener thread is using ports_; without it two
    // threads could call open together.
    if (!enabled_ || started_ || opening_)
        return;
    MIDIPorts::Callbacks callbacks;
    // Both run on MIDI threads: they only hop to the main thread. Queued calls to this object
    // are dropped if it is destroyed first, and the destructor closes the ports before that.
    callbacks.receive = [this](std::vector<std::uint32_t> words) {
        callQueued(this, [this, words = std::move(words)] {
            for (std::uint32_t w : words)
                handleWord(w);
        });
    };
    callbacks.setupChanged = [this] {
        // Each setup notice schedules a reconnect 50 ms later; several notices give several
        // reconnects, and connectSources ignores those that come due while stopped.
        callQueued(this, [this] { QTimer::singleShot(kSetupSettleMs, this, [this] { connectSources(); }); });
    };
    opening_ = true;
    if (opener_.joinable())
        opener_.join(); // the last opener has finished: its result came back
    opener_ = std::thread([this, callbacks = std::move(callbacks)]() mutable {
        const bool opened =
            ports_->open(QStringLiteral("SorvMIDI"), QStringLiteral("SorvIn"), QStringLiteral("Sorv"), std::move(callbacks));
        const int sourceCount = opened ? ports_->sourceCount() : 0;
        callQueued(this, [this, opened, sourceCount] { finishStart(opened, sourceCount); });
    });
}

void SorvMIDI::finishStart(bool opened, int sourceCount)
{
    opening_ = false;
    if (!opened)
        return; // silently closed; a later start tries again
    started_ = true;
    perfLog("midi.start", "sources=" + std::to_string(sourceCount));
    // stop returned early while started_ was still false, so a switch-off during opening is
    // carried out here. started_ must be true by now or stop would return again.
    if (!enabled_) {
        stop(); // turned off while opening
        return;
    }
    connectSources();
}

void SorvMIDI::stop()
{
    if (!started_)
        return;
    ports_->close();
    started_ = false;
    setSources({});
    perfLog("midi.stop", "");
}

void SorvMIDI::connectSources()
{
    if (!started_)
        return;
    setSources(ports_->connectSources());
}

void SorvMIDI::handleWord(std::uint32_t word)
{
    // The top four bits hold the message type. For 0x20903C64 that is 2, leaving status 0x90,
    // channel 0, note 60 and velocity 100.
    if ((word >> 28) != 0x2)
        return; // only MIDI 1.0 channel voice
    const std::uint8_t status = (word >> 16) & 0xf0;
    const std::uint8_t channel = (word >> 16) & 0x0f;
    const std::uint8_t data1 = (word >> 8) & 0xff;
    const std::uint8_t data2 = word & 0xff;
    switch (status) {
    case 0xc0:
        flashEvent(QStringLiteral("PROGRAM %1").arg(data1));
        if (onProgram_)
            onProgram_(int(data1));
        break;
    case 0xb0:
        // Channels are 0 to 15 in the word but shown as 1 to 16; the bindings are compared with
        // the raw number.
        flashEvent(QStringLiteral("CC %1 = %2 \u00b7 ch%3").arg(data1).arg(data2).arg(channel + 1));
        handleCC(data1, data2, channel);
        break;
    case 0x90:
        if (data2 == 0)
            break; // a note-off in disguise
        flashEvent(midiNoteName(data1) + QStringLiteral(" on \u00b7 ch%1").arg(channel + 1));
        handleNote(data1, channel);
        break;
    default:
        break;
    }
}

void SorvMIDI::flashEvent(const QString& text)
{
    if (lastEvent_ != text) {
        lastEvent_ = text;
        emit lastEventChanged();
    }
    setActivity(true);
    if (blinkTask_.isActive()) {
        // The cancelled blink still ends by clearing the flag, as soon as it gets to run.
        blinkTask_.stop();
        QTimer::singleShot(0, this, [this] { setActivity(false); });
    }
    blinkTask_.start(kBlinkMs);
}

void SorvMIDI::handleNote(std::uint8_t note, std::uint8_t channel)
{
    if (learning_) {
        learnAssign(*learning_, SorvMIDIBinding::note(note));
        return;
    }
    // There is no break after a match: actions sharing a note all fire, in the map's key order.
    for (const auto& [action, binding] : map_) {
        if (isContinuous(action) || binding.kind != SorvMIDIBinding::Kind::note || binding.number != note)
            continue;
        if (binding.channel && *binding.channel != channel)
            continue;
        if (onAction_)
            onAction_(action);
    }
}

void SorvMIDI::handleCC(std::uint8_t controller, std::uint8_t value, std::uint8_t channel)
{
    if (learning_) {
        learnAssign(*learning_, SorvMIDIBinding::cc(controller));
        return;
    }
    // Controller and channel share one key, so the same controller on two channels keeps separate
    // histories: CC 10 on raw channel 2 is 2562.
    const std::uint16_t ccKey = std::uint16_t(controller * 256 + channel);
    const auto previous = lastCC_.find(ccKey);
    // A button action fires only when the value crosses 64 upward: 60 then 70 fires, 70 then 100
    // does not. A first value of 64 or more counts as a crossing.
    const bool wasBelow = previous == lastCC_.end() || previous->second < 64;
    lastCC_[ccKey] = value;
    const bool rising = value >= 64 && wasBelow;
    for (const auto& [action, binding] : map_) {
        if (binding.kind != SorvMIDIBinding::Kind::cc || binding.number != controller)
            continue;
        if (binding.channel && *binding.channel != channel)
            continue;
        if (isContinuous(action)) {
            // Scales 0 to 127 onto 0.0 to 1.0, so 64 gives about 0.504.
            if (onContinuous_)
                onContinuous_(action, float(value) / 127.0f);
        } else if (rising && onAction_) {
            onAction_(action);
        }
    }
}

void SorvMIDI::learnAssign(SorvMIDIAction action, const SorvMIDIBinding& binding)
{
    // Replaces this action's old binding; another action bound to the same note or controller
    // keeps it, so both then respond.
    map_[action] = binding;
    emit mapChanged();
    setLearning(std::nullopt);
    saveMap();
    const QString what = binding.kind == SorvMIDIBinding::Kind::cc ? QStringLiteral("CC %1").arg(binding.number)
                                                                   : midiNoteName(binding.number);
    perfLog("midi.learn", (rawValue(action) + QStringLiteral(" \u2190 ") + what).toStdString());
}

std::string SorvMIDI::encodeMap(const Map& map)
{
    Json object = Json::object();
    for (SorvMIDIAction action : kAllMIDIActions)
        if (auto it = map.find(action); it != map.end())
            object[rawValue(action).toStdString()] = toJson(it->second);
    // An encoding failure yields an empty string, which saveMap takes as a reason to leave the
    // stored map alone.
    auto text = encodeJson(object);
    return text ? *text : std::string();
}

std::optional<SorvMIDI::Map> SorvMIDI::decodeMap(std::string_view text)
{
    auto json = parseJson(text);
    if (!json || !json->is_object())
        return std::nullopt;
    Map map = defaultMap();
    try {
        // Every entry is decoded before names are checked, so one invalid binding rejects the
        // whole text even under an unknown action name.
        std::vector<std::pair<std::string, SorvMIDIBinding>> decoded;
        for (const auto& [name, value] : json->items())
            decoded.emplace_back(name, midiBindingFromJson(value));
        for (const auto& [name, binding] : decoded)
            if (auto action = midiActionFromRaw(QString::fromStdString(name)))
                map[*action] = binding;
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
    return map;
}

void SorvMIDI::saveMap()
{
    const std::string text = encodeMap(map_);
    if (text.empty())
        return;
    auto settings = Settings::user();
    settings->setValue(key(kMapKey), QByteArray::fromStdString(text));
    settings->sync();
}

void SorvMIDI::loadMap()
{
    auto settings = Settings::user();
    const QVariant stored = settings->value(key(kMapKey));
    if (!stored.isValid())
        return;
    const QByteArray bytes = stored.toByteArray();
    // Oversized data is left unparsed, and the map stays as it is.
    if (bytes.size() > kMaxJsonFileBytes)
        return;
    auto map = decodeMap(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (map && map_ != *map) {
        map_ = std::move(*map);
        emit mapChanged();
    }
}

void SorvMIDI::resetMap()
{
    if (map_ != defaultMap()) {
        map_ = defaultMap();
        emit mapChanged();
    }
    setLearning(std::nullopt);
    // Removing the key, rather than storing the defaults, lets a later load take whatever
    // defaultMap then returns.
    auto settings = Settings::user();
    settings->remove(key(kMapKey));
    settings->sync();
}

} // namespace sorv
