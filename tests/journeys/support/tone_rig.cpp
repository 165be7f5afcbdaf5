/*
 * Two JACK clients share the work: one plays the sine and records, the other only looks at the
 * server's ports and patches them. A timer keeps looking for the app's client, connects what it
 * finds and notes whether sound can pass both ways. That timer and the waits depend on the Qt
 * event loop, so a test that blocks the thread stops the wiring too. Recordings are timed in
 * server frames, then judged by loudness and pitch.
 */
#include "journeys/support/tone_rig.h"

#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sorv::test {

namespace {

// The ports of `pattern` with `flags`, as names.
std::vector<std::string> portsOf(jack_client_t* client, const std::string& pattern, unsigned long flags)
{
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags);
    // JACK gives null when no port matches, otherwise an array that ends in a null pointer.
    for (int i = 0; ports && ports[i]; ++i)
        names.emplace_back(ports[i]);
    jack_free(ports);
    return names;
}

// Connects `from` to `to` unless they are already.
bool ensureConnected(jack_client_t* client, const std::string& from, const std::string& to)
{
    jack_port_t* port = jack_port_by_name(client, from.c_str());
    if (!port)
        return false;
    // jack_connect reports an error for a connection that already exists, so without this check
    // each later timer tick would count a working wire as failed.
    if (jack_port_connected_to(port, to.c_str()))
        return true;
    return jack_connect(client, from.c_str(), to.c_str()) == 0;
}

// Whether `client` is named `base`, or `base` with the "-NN" JACK adds when the name is taken.
bool isNamedAs(const std::string& client, const std::string& base)
{
    if (client == base)
        return true;
    // At least one character must follow the dash, as all_of is true for an empty range: "Sorv-01"
    // passes, "Sorv-" and "Sorv-x" don't.
    if (client.size() <= base.size() + 1 || !client.starts_with(base + "-"))
        return false;
    return std::all_of(client.begin() + std::ptrdiff_t(base.size() + 1), client.end(),
                       [](unsigned char c) { return std::isdigit(c); });
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

ToneRig::ToneRig(std::string appClient) : appClient_(std::move(appClient))
{
    if (!server_.ready())
        return;
    env_ = std::make_unique<ServerEnv>(server_.name());
    client_ = std::make_unique<JackTestClient>(server_.name(), 30.0);
    if (!client_->ok())
        return;
    jack_status_t status;
    const std::string name = "sorv-journey-patch-" + std::to_string(::getpid());
    patch_ = jack_client_open(name.c_str(), jack_options_t(JackNoStartServer | JackServerName), &status,
                              server_.name().c_str());
    // Must run before the timer starts, while strangers_ is still empty and appClients() leaves
    // nobody out. UUIDs are kept, not names, because an app may get the name of a client that has
    // since left.
    if (patch_)
        for (const std::string& client : appClients())
            if (std::string uuid = uuidOf(client); !uuid.empty())
                strangers_.insert(std::move(uuid));
    setTone(true);
    connect(&timer_, &QTimer::timeout, this, &ToneRig::rewire);
    timer_.start(50);
}

// patch_ is a raw handle owned here. The members go after this body in reverse order, so client_
// closes before env_ and server_ are gone.
ToneRig::~ToneRig()
{
    timer_.stop();
    if (patch_)
        jack_client_close(patch_);
}

bool ToneRig::ready() const
{
    return client_ && client_->ok() && patch_;
}

std::string ToneRig::failure() const
{
    if (!server_.ready())
        return server_.failure();
    if (ready())
        return {};
    return "the tone's JACK clients could not open on \"" + server_.name() + "\"";
}

QStringList ToneRig::rememberedFeed() const
{
    if (!client_)
        return {};
    const QString me = QString::fromStdString(client_->name());
    return {"inport 0", me + ":out_1", "inport 1", me + ":out_2"};
}

bool ToneRig::wired() const
{
    return wired_;
}

std::string ToneRig::whyNotWired() const
{
    if (!ready())
        return failure();
    return wired_ ? std::string() : notWired_;
}

std::string ToneRig::uuidOf(const std::string& client) const
{
    char* uuid = jack_get_uuid_for_client_name(patch_, client.c_str());
    std::string text = uuid ? uuid : "";
    jack_free(uuid);
    return text;
}

std::vector<std::string> ToneRig::appClients() const
{
    std::vector<std::string> clients;
    // The pattern matches any name that begins like the app's, "Sorvino" too, so isNamedAs()
    // decides. Ports of every type and direction are listed, and each client is kept once however
    // many it has.
    const char** ports = jack_get_ports(patch_, ("^" + appClient_).c_str(), nullptr, 0);
    for (int i = 0; ports && ports[i]; ++i) {
        const std::string port = ports[i];
        const std::string client = port.substr(0, port.find(':'));
        if (isNamedAs(client, appClient_) && std::find(clients.begin(), clients.end(), client) == clients.end())
            clients.push_back(client);
    }
    jack_free(ports);
    std::erase_if(clients, [&](const std::string& client) { return strangers_.contains(uuidOf(client)); });
    return clients;
}

void ToneRig::rewire()
{
    if (!ready())
        return;
    const std::vector<std::string> clients = appClients();
    // With several candidates nothing is connected rather than guessing; the next tick looks
    // again.
    if (clients.size() != 1) {
        wired_ = false;
        notWired_ = clients.empty() ? "no client of \"" + appClient_ + "\" came on the server after the rig"
                                    : "more than one client could be the app: " + joined(clients);
        return;
    }
    // The colon ends the client name, so "^Sorv:" doesn't take in the ports of "Sorv-01".
    const std::string app = "^" + clients.front() + ":";
    const std::string me = client_->name();
    const auto inputs = portsOf(patch_, app, JackPortIsInput);
    const auto outputs = portsOf(patch_, app, JackPortIsOutput);
    bool fed = false;
    bool heard = false;
    // The call stands before `|| fed` so that the second channel is connected even when the first
    // already was. One working channel is enough to count as fed.
    for (std::size_t c = 0; c < inputs.size() && c < 2; ++c)
        fed = ensureConnected(patch_, me + ":out_" + std::to_string(c + 1), inputs[c]) || fed;
    for (std::size_t c = 0; c < outputs.size() && c < 2; ++c)
        heard = ensureConnected(patch_, outputs[c], me + ":in_" + std::to_string(c + 1)) || heard;
    // Set afresh on each tick, so it turns false again when the app closes its client.
    wired_ = fed && heard;
    notWired_ = wired_ ? "" : "the app's client " + clients.front() + " has no audio ports the rig could wire";
}

bool ToneRig::waitUntilWired(int timeoutMs)
{
    return QTest::qWaitFor([this] { return wired_; }, timeoutMs);
}

void ToneRig::setTone(bool on)
{
    if (!client_)
        return;
    const std::uint64_t before = client_->cycles();
    if (on)
        client_->playSine(kToneHz, kToneAmplitude);
    else
        client_->silence();
    // From a count of 100 this waits for 102: the first tick may belong to a cycle already under
    // way, the second can't. At the timeout it returns all the same.
    static_cast<void>(QTest::qWaitFor([&] { return client_->cycles() >= before + 2; }, kPatienceMs));
}

std::vector<float> ToneRig::listen(int ms)
{
    if (!ready())
        return {};
    const auto frames = std::size_t(sampleRate() * ms / 1000.0);
    client_->startRecording();
    const bool all = QTest::qWaitFor([&] { return client_->recordedFrames() >= frames; }, kPatienceMs);
    client_->stopRecording();
    std::vector<float> heard = client_->recorded();
    // Recording may run past the goal before it is stopped, so the surplus is cut: 500 ms at 48000
    // Hz is 24000 frames. After a timeout the shorter recording is returned as it is.
    if (all)
        heard.resize(frames);
    return heard;
}

jack_nframes_t ToneRig::serverClock() const
{
    return patch_ ? jack_last_frame_time(patch_) : 0;
}

bool ToneRig::waitForServer(int ms)
{
    if (!ready())
        return false;
    const jack_nframes_t from = serverClock();
    const auto frames = jack_nframes_t(sampleRate() * ms / 1000.0);
    // Unsigned subtraction stays right across the wrap: from 4294967000 to 704 is 1000 frames.
    return QTest::qWaitFor([&] { return jack_nframes_t(serverClock() - from) >= frames; }, kPatienceMs);
}

std::vector<double> ToneRig::levels(const std::vector<float>& samples, int windowMs) const
{
    const auto window = std::size_t(sampleRate() * windowMs / 1000.0);
    std::vector<double> result;
    // A window of zero frames would never move `start` on, hence the check. At 48000 Hz, 250 ms is
    // 12000 frames, so 100000 samples give eight levels.
    for (std::size_t start = 0; window > 0 && start + window <= samples.size(); start += window) {
        double sum = 0;
        for (std::size_t i = start; i < start + window; ++i)
            sum += double(samples[i]) * samples[i];
        result.push_back(std::sqrt(sum / double(window)));
    }
    return result;
}

double ToneRig::frequency(const std::vector<float>& samples) const
{
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] <= 0.0f && samples[i] > 0.0f) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    // One crossing spans no full period and would divide by zero. Otherwise n crossings enclose n
    // - 1 periods: 441 of them over 48000 frames at 48000 Hz make 440 Hz.
    if (crossings < 2)
        return 0.0;
    return double(crossings - 1) * sampleRate() / double(last - first);
}

bool ToneRig::carriesTone(const std::vector<float>& samples, int windowMs) const
{
    const std::vector<double> windows = levels(samples, windowMs);
    if (windows.empty())
        return false;
    // A sine's RMS is its peak over the square root of two, so a peak of 0.5 gives about 0.354 and
    // a limit of about 0.071. Samples too short for one window have already failed.
    const double loud = kToneAmplitude / std::sqrt(2.0) / 5.0;
    for (double level : windows)
        if (level < loud)
            return false;
    return std::abs(frequency(samples) - kToneHz) < kToneHz * 0.03;
}

} // namespace sorv::test
