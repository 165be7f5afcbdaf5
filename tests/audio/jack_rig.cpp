#include "jack_rig.h"

#include "jack_server_places.h"

#include "support/child_ends_with_parent.h"
#include "support/patience.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <thread>

namespace sorv::test {

namespace {
// What jack_client_open's status bits say, each named.
std::string describeStatus(jack_status_t status)
{
    static const struct {
        int bit;
        const char* meaning;
    } bits[] = {
        {JackFailure, "failed"},
        {JackInvalidOption, "invalid option"},
        {JackNameNotUnique, "name taken"},
        {JackServerStarted, "server started"},
        {JackServerFailed, "no server to connect to"},
        {JackServerError, "the server refused or failed the request"},
        {JackNoSuchClient, "no such client"},
        {JackLoadFailure, "load failure"},
        {JackInitFailure, "init failure"},
        {JackShmFailure, "shared memory failure"},
        {JackVersionError, "protocol version mismatch"},
        {JackBackendError, "backend error"},
        {JackClientZombie, "zombie client"},
    };
    std::string said;
    for (const auto& b : bits) {
        if (status & b.bit)
            said += (said.empty() ? "" : ", ") + std::string(b.meaning);
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", unsigned(status));
    return "status " + std::string(hex) + (said.empty() ? std::string() : " (" + said + ")");
}
} // namespace

std::vector<std::string> clientSemaphores(const std::string& server)
{
    // jackd keeps each client's semaphore in /dev/shm/jack_sem.<uid>_<server>_<client>, and
    // removes it as the client closes; a server stopped while clients are still open leaves theirs.
    const std::string prefix = "jack_sem." + std::to_string(::getuid()) + "_" + server + "_";
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            left.push_back(entry.path().string());
    }
    return left;
}

std::string probeServer(const std::string& server)
{
    // libjack names a client's notification socket after the client alone
    // (/dev/shm/jack_<client>_<uid>_0), whatever its server: two processes opening clients of one
    // name at once, even on two servers, take each other's socket and one of them is refused. So
    // the probe's name is this process's own.
    const std::string name = "sorv-probe-" + std::to_string(::getpid());
    jack_status_t status{};
    jack_client_t* probe = jack_client_open(name.c_str(), jack_options_t(JackNoStartServer | JackServerName), &status,
                                            server.c_str());
    if (!probe)
        return describeStatus(status);
    jack_client_close(probe);
    return {};
}

namespace {
// Probes `server` until it takes a client or `ms` have passed: empty when it took one, else
// how often and why it refused the last time.
std::string probeUntilTaken(const std::string& server, int ms, const std::function<bool()>& goOn)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int refusals = 0;
    std::string last;
    for (;;) {
        last = probeServer(server);
        if (last.empty())
            return {};
        ++refusals;
        if (std::chrono::steady_clock::now() > deadline || (goOn && !goOn()))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::to_string(refusals) + " clients refused, the last with " + last;
}
} // namespace

JackServer::JackServer(std::string name, unsigned period, unsigned clientTimeoutMs)
    : name_(std::move(name)), period_(period), clientTimeoutMs_(clientTimeoutMs)
{}

JackServer::~JackServer()
{
    kill();
}

bool JackServer::start()
{
    // Another program, or a test running beside this one, may hold every place of JACK's table of
    // servers for a while: wait for one to come free (bounded), then try again.
    for (;;) {
        if (startOnce())
            return true;
        if (!tableWasFull_)
            return false;
        if (const std::string why = waitForAJackServerPlace(name_); !why.empty()) {
            failure_ = "jackd \"" + name_ + "\" could not start: " + why;
            return false;
        }
    }
}

bool JackServer::startOnce()
{
    failure_.clear();
    tableWasFull_ = false;
    const std::string period = std::to_string(period_);
    const std::string timeout = std::to_string(clientTimeoutMs_);
    // Built before the fork: the child of a threaded process only execs.
    std::vector<const char*> argv{"jackd", "--no-realtime", "-n", name_.c_str()};
    if (clientTimeoutMs_ > 0)
        argv.insert(argv.end(), {"-t", timeout.c_str()});
    argv.insert(argv.end(), {"-d", "dummy", "-r", "48000", "-p", period.c_str(), "-C", "2", "-P", "2", nullptr});
    // What jackd says goes to a file no one else sees (a pipe would fill and stall a long-lived
    // server); it is read only when jackd fails, to say why.
    char outputPath[] = "/tmp/sorv-jackd-XXXXXX";
    const int output = ::mkstemp(outputPath);
    if (output >= 0)
        ::unlink(outputPath);
    // The server ends with the thread that started it, even when the test aborts and no destructor
    // runs: a server left behind keeps one of the eight places in JACK's machine-wide table.
    // SIGTERM lets it leave that table on its way out.
    pid_ = forkEndingWithCaller();
    if (pid_ == 0) {
        ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        const int sink = output >= 0 ? output : ::open("/dev/null", O_WRONLY);
        if (sink >= 0) {
            ::dup2(sink, 1);
            ::dup2(sink, 2);
        }
        ::execvp("jackd", const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    if (pid_ < 0) {
        failure_ = std::string("jackd could not be started: ") + std::strerror(errno);
        if (output >= 0)
            ::close(output);
        return false;
    }
    // A busy machine can take a while to bring the server up.
    int status = 0;
    bool ended = false;
    const std::string refused = probeUntilTaken(name_, kPatienceMs, [&] {
        ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
        return !ended;
    });
    if (ended) {
        pid_ = -1;
        failure_ = whyItEnded(status, output);
    } else if (!refused.empty()) {
        failure_ = "jackd \"" + name_ + "\" took no client within " + std::to_string(kPatienceMs / 1000) + " s: " + refused;
        kill();
    }
    if (output >= 0)
        ::close(output);
    return failure_.empty();
}

std::string JackServer::whyItEnded(int status, int output)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return "jackd is not installed (Debian package jackd2)";
    std::string said;
    if (output >= 0) {
        std::array<char, 4096> text{};
        const ssize_t n = ::pread(output, text.data(), text.size() - 1, 0);
        said.assign(text.data(), n > 0 ? std::size_t(n) : 0);
    }
    // JACK's table of servers is machine-wide and has eight places; a server killed hard keeps
    // its place for good.
    if (said.find("Too many servers already active") != std::string::npos) {
        tableWasFull_ = true;
        return "jackd \"" + name_ +
            "\" could not start: JACK's machine-wide table of servers is full (all 8 places "
            "taken; scripts/rigs/10-jack.sh places lists them)";
    }
    // Its first line is its complaint (its banner follows).
    const std::string first = said.substr(0, said.find('\n'));
    const std::string how = WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status))
                                              : "was ended by signal " + std::to_string(WTERMSIG(status));
    return "jackd \"" + name_ + "\" " + how + (first.empty() ? std::string() : ": " + first);
}

void JackServer::kill()
{
    if (pid_ <= 0)
        return;
    // SIGTERM: the server shuts down like a server going away, tells its clients, and leaves the
    // machine's table of JACK servers (a SIGKILLed server keeps its slot there for good, and the
    // table holds only eight).
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGCONT); // a paused server must run to hear it
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            removeLeftSemaphores();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    removeLeftSemaphores();
}

void JackServer::removeLeftSemaphores() const
{
    // The server is gone: what it left of its clients' semaphores is no one's.
    for (const std::string& path : clientSemaphores(name_))
        ::unlink(path.c_str());
}

bool JackServer::pause()
{
    return pid_ > 0 && ::kill(pid_, SIGSTOP) == 0;
}

bool JackServer::resume()
{
    return pid_ > 0 && ::kill(pid_, SIGCONT) == 0;
}

LiveServer::LiveServer()
{
    if (const char* rig = std::getenv("JACK_DEFAULT_SERVER"); rig && *rig) {
        name_ = rig;
        const std::string refused = probeUntilTaken(name_, kPatienceMs, {});
        ready_ = refused.empty();
        if (!ready_)
            failure_ = "the JACK server \"" + name_ + "\" ($JACK_DEFAULT_SERVER) took no client within " +
                std::to_string(kPatienceMs / 1000) + " s: " + refused;
        return;
    }
    // One private server for the whole test binary, stopped at exit by its PID.
    static JackServer own("sorv-engine-live-" + std::to_string(::getpid()));
    static const bool started = own.start();
    own_ = &own;
    name_ = own.name();
    ready_ = started;
    failure_ = own.failure();
}

ServerEnv::ServerEnv(const std::string& server)
{
    if (const char* previous = std::getenv("JACK_DEFAULT_SERVER")) {
        had_ = true;
        previous_ = previous;
    }
    ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
}

ServerEnv::~ServerEnv()
{
    if (had_)
        ::setenv("JACK_DEFAULT_SERVER", previous_.c_str(), 1);
    else
        ::unsetenv("JACK_DEFAULT_SERVER");
}

JackTestClient::JackTestClient(const std::string& server, double recordSeconds, const std::string& name)
{
    jack_status_t status;
    const std::string chosen = name.empty() ? "sorv-test-client-" + std::to_string(::getpid()) : name;
    const int exact = name.empty() ? 0 : JackUseExactName;
    client_ = jack_client_open(chosen.c_str(), jack_options_t(JackNoStartServer | JackServerName | exact), &status,
                               server.c_str());
    if (!client_)
        return;
    rate_ = jack_get_sample_rate(client_);
    record_.assign(static_cast<std::size_t>(recordSeconds * rate_), 0.0f);
    for (int c = 0; c < 2; ++c) {
        out_[c] = jack_port_register(client_, ("out_" + std::to_string(c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                     JackPortIsOutput, 0);
        in_[c] = jack_port_register(client_, ("in_" + std::to_string(c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                    JackPortIsInput, 0);
    }
    jack_set_process_callback(client_, &JackTestClient::process, this);
    jack_activate(client_);
}

JackTestClient::~JackTestClient()
{
    if (client_) {
        // Deactivating and activating again drains the client's notifications before the close.
        jack_deactivate(client_);
        jack_activate(client_);
        jack_client_close(client_);
    }
}

std::string JackTestClient::name() const
{
    return client_ ? jack_get_client_name(client_) : std::string();
}

bool JackTestClient::wire(const std::string& engineClient)
{
    const std::string prefix = "^" + engineClient + ":";
    const char** inputs = jack_get_ports(client_, (prefix + "inport").c_str(), nullptr, JackPortIsInput);
    const char** outputs = jack_get_ports(client_, (prefix + "outport").c_str(), nullptr, JackPortIsOutput);
    bool ok = inputs && outputs && inputs[0] && outputs[0];
    for (int c = 0; ok && c < 2 && inputs[c]; ++c)
        ok = jack_connect(client_, jack_port_name(out_[c]), inputs[c]) == 0;
    for (int c = 0; ok && c < 2 && outputs[c]; ++c)
        ok = jack_connect(client_, outputs[c], jack_port_name(in_[c])) == 0;
    jack_free(inputs);
    jack_free(outputs);
    return ok;
}

bool JackTestClient::listenTo(const std::string& client)
{
    const char** outputs = jack_get_ports(client_, ("^" + client + ":").c_str(), nullptr, JackPortIsOutput);
    bool ok = outputs && outputs[0];
    for (int c = 0; ok && c < 2 && outputs[c]; ++c)
        ok = jack_connect(client_, outputs[c], jack_port_name(in_[c])) == 0;
    jack_free(outputs);
    return ok;
}

bool JackTestClient::feed(const std::string& client)
{
    const char** inputs =
        jack_get_ports(client_, ("^" + client + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    bool ok = inputs && inputs[0];
    for (int c = 0; ok && c < 2 && inputs[c]; ++c)
        ok = jack_connect(client_, jack_port_name(out_[c]), inputs[c]) == 0;
    jack_free(inputs);
    return ok;
}

void JackTestClient::playSine(double hz, float amplitude)
{
    hz_.store(hz);
    amplitude_.store(amplitude);
}

bool JackTestClient::setBufferSize(unsigned frames)
{
    return jack_set_buffer_size(client_, frames) == 0;
}

unsigned JackTestClient::bufferSize() const
{
    return jack_get_buffer_size(client_);
}

bool JackTestClient::hasPort(const std::string& name) const
{
    return jack_port_by_name(client_, name.c_str()) != nullptr;
}

bool JackTestClient::connected(const std::string& a, const std::string& b) const
{
    jack_port_t* port = jack_port_by_name(client_, a.c_str());
    return port && jack_port_connected_to(port, b.c_str());
}

std::vector<std::string> JackTestClient::connections(const std::string& name) const
{
    std::vector<std::string> peers;
    jack_port_t* port = jack_port_by_name(client_, name.c_str());
    if (!port)
        return peers;
    const char** list = jack_port_get_all_connections(client_, port);
    for (int i = 0; list && list[i]; ++i)
        peers.emplace_back(list[i]);
    if (list)
        jack_free(list);
    return peers;
}

bool JackTestClient::connect(const std::string& source, const std::string& destination)
{
    const int result = jack_connect(client_, source.c_str(), destination.c_str());
    return result == 0 || result == EEXIST;
}

bool JackTestClient::disconnect(const std::string& source, const std::string& destination)
{
    return jack_disconnect(client_, source.c_str(), destination.c_str()) == 0;
}

std::string JackTestClient::portName(const char* shortName) const
{
    return std::string(jack_get_client_name(client_)) + ":" + shortName;
}

int JackTestClient::process(jack_nframes_t frames, void* context)
{
    auto* self = static_cast<JackTestClient*>(context);
    if (const int ms = self->stallMs_.exchange(0); ms > 0) {
        self->stallsBegun_.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    auto* l = static_cast<float*>(jack_port_get_buffer(self->out_[0], frames));
    auto* r = static_cast<float*>(jack_port_get_buffer(self->out_[1], frames));
    const float amplitude = self->amplitude_.load();
    const double step = 2 * std::numbers::pi * self->hz_.load() / self->rate_;
    for (jack_nframes_t i = 0; i < frames; ++i) {
        l[i] = r[i] = amplitude * static_cast<float>(std::sin(self->phase_));
        self->phase_ = std::fmod(self->phase_ + step, 2 * std::numbers::pi);
    }
    if (self->recording_.load()) {
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->in_[0], frames));
        std::size_t head = self->recordHead_.load();
        for (jack_nframes_t i = 0; i < frames && head < self->record_.size(); ++i)
            self->record_[head++] = in[i];
        self->recordHead_.store(head);
    }
    self->cycles_.fetch_add(1);
    return 0;
}

std::vector<float> JackTestClient::recorded() const
{
    return {record_.begin(), record_.begin() + static_cast<std::ptrdiff_t>(recordHead_.load())};
}

} // namespace sorv::test
