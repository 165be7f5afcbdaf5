#pragma once

// A fixed-size single-producer/single-consumer ring: one thread pushes, one other thread pops.
// Storage is part of the object, so neither side ever allocates.

#include "platform/realtime/realtime.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace sorv {

template <typename T, std::size_t Capacity>
class SpscRing {
    static_assert((Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    // Producer side. False when the ring is full (nothing is written).
    SORV_RT bool push(const T& value) noexcept
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) >= Capacity)
            return false;
        slots_[head & (Capacity - 1)] = value;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Producer side: free slots right now.
    SORV_RT std::size_t freeSlots() const noexcept
    {
        return Capacity - (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
    }

    // Consumer side. False when the ring is empty.
    bool pop(T& out) noexcept
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire))
            return false;
        out = slots_[tail & (Capacity - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Producer side: writes as many of the `count` values as fit, in order; returns how many.
    SORV_RT std::size_t pushBulk(const T* values, std::size_t count) noexcept
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t free = Capacity - (head - tail_.load(std::memory_order_acquire));
        const std::size_t n = count < free ? count : free;
        const std::size_t start = head & (Capacity - 1);
        const std::size_t first = n < Capacity - start ? n : Capacity - start;
        for (std::size_t i = 0; i < first; ++i)
            slots_[start + i] = values[i];
        for (std::size_t i = first; i < n; ++i)
            slots_[i - first] = values[i];
        head_.store(head + n, std::memory_order_release);
        return n;
    }

    // Consumer side: reads up to `count` values, oldest first; returns how many.
    std::size_t popBulk(T* out, std::size_t count) noexcept
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t ready = head_.load(std::memory_order_acquire) - tail;
        const std::size_t n = count < ready ? count : ready;
        const std::size_t start = tail & (Capacity - 1);
        const std::size_t first = n < Capacity - start ? n : Capacity - start;
        for (std::size_t i = 0; i < first; ++i)
            out[i] = slots_[start + i];
        for (std::size_t i = first; i < n; ++i)
            out[i] = slots_[i - first];
        tail_.store(tail + n, std::memory_order_release);
        return n;
    }

    // Consumer side: values waiting right now.
    std::size_t readable() const noexcept
    {
        return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed);
    }

    static constexpr std::size_t capacity() { return Capacity; }

private:
    std::array<T, Capacity> slots_{};
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

} // namespace sorv
