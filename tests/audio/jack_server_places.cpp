/*
 * Decodes JACK's table of servers from a byte copy of its file and, on top of that, polls until a
 * place is free. Each read is a fresh snapshot with no state kept between calls, so the wait sees
 * a change only by reading again. A missing, short or unrecognised table counts as entirely free,
 * which lets the wait return at once. Nothing here reserves a place: another server can take it
 * before the caller starts its own.
 */
#include "jack_server_places.h"

#include "support/patience.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

namespace sorv::test {

namespace {
// A word that would run past the end reads as 0, which the entry loop takes for a free place. The
// copy avoids an unaligned read.
std::int32_t wordAt(const std::string& bytes, std::size_t offset)
{
    std::int32_t word = 0;
    if (offset + sizeof word <= bytes.size())
        std::memcpy(&word, bytes.data() + offset, sizeof word);
    return word;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : "; ") + name;
    return text.empty() ? "nobody we can name" : text;
}
} // namespace

JackServerPlaces readJackServerPlaces(const std::string& table)
{
    JackServerPlaces places;
    std::ifstream file(table, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    // The header: a magic "KCAJ", then four words, the fifth word the size of the header and its
    // entries; each entry is a pid (0: free) followed by the server's name, "jack-<uid>:<name>:".
    constexpr std::size_t kHeader = 24;
    if (bytes.size() < kHeader || bytes.compare(0, 4, "KCAJ") != 0)
        return places;
    const std::int32_t size = wordAt(bytes, 16);
    if (size <= std::int32_t(kHeader))
        return places;
    // The entry size comes from the table itself: a size of 2104 would give (2104 - 24) / 8 = 260
    // bytes, putting entry 2 at offset 544.
    const std::size_t entry = (std::size_t(size) - kHeader) / JackServerPlaces::kTotal;
    for (int i = 0; i < JackServerPlaces::kTotal; ++i) {
        const std::size_t offset = kHeader + entry * std::size_t(i);
        const std::int32_t pid = wordAt(bytes, offset);
        if (pid == 0)
            continue;
        // Counted before the liveness check, so a stale place is taken too.
        --places.free;
        std::string name;
        if (offset + 4 < bytes.size())
            name = std::string(bytes.c_str() + offset + 4, ::strnlen(bytes.c_str() + offset + 4, bytes.size() - offset - 4));
        if (name.rfind("jack-", 0) == 0 && name.find(':') != std::string::npos) {
            // "jack-1000:rig:" becomes "rig:" here, then "rig".
            name.erase(0, name.find(':') + 1);
            if (!name.empty() && name.back() == ':')
                name.pop_back();
        }
        // Signal 0 only tests for existence; EPERM means the process exists but belongs to another
        // user.
        const bool alive = ::kill(pid, 0) == 0 || errno == EPERM;
        places.holders.push_back(name + " (pid " + std::to_string(pid) + (alive ? ")" : ", gone: a stale place)"));
    }
    return places;
}

std::string waitForAJackServerPlace(const std::string& forServer)
{
    const int limitSeconds = kPatienceMs / 1000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    JackServerPlaces places = readJackServerPlaces();
    if (places.free > 0)
        return {};
    std::cerr << "jackd \"" << forServer << "\": waiting for a free place in JACK's table of servers (0 of "
              << JackServerPlaces::kTotal << " free, at most " << limitSeconds << " s); held by: "
              << joined(places.holders) << std::endl;
    while (places.free == 0) {
        // Checked after a read that found no place, so one freed during the last sleep still
        // counts.
        if (std::chrono::steady_clock::now() >= deadline)
            return "JACK's machine-wide table of servers had no free place for " + std::to_string(limitSeconds) +
                " s; held by: " + joined(places.holders);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        places = readJackServerPlaces();
    }
    std::cerr << "jackd \"" << forServer << "\": a place came free" << std::endl;
    return {};
}

} // namespace sorv::test
