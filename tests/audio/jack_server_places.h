#pragma once

// JACK keeps its servers in one machine-wide table of eight places (the shared memory segment
// /dev/shm/jack-shm-registry), shared by every user and every run on the machine. A jackd that
// finds no place ends at once ("Too many servers already active"), and a server killed hard keeps
// its place for good. scripts/rigs/10-jack.sh reads the same table.

#include <string>
#include <vector>

namespace sorv::test {

struct JackServerPlaces {
    static constexpr int kTotal = 8;
    int free = kTotal;
    // "<name> (pid <pid>)" for each taken place, "…, gone: a stale place" when its server is gone.
    std::vector<std::string> holders;
};

// What the table holds now; every place free when there is no table yet.
JackServerPlaces readJackServerPlaces(const std::string& table = "/dev/shm/jack-shm-registry");

// Waits until a place is free (at most the shared patience, so that a test says why before its
// own time runs out), saying once on standard error that it waits and who holds the table. Empty
// when a place came free, else why not in one line.
std::string waitForAJackServerPlace(const std::string& forServer);

} // namespace sorv::test
