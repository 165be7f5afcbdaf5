#pragma once

// How much of the sketch's tape has arrived from its file while the screen opens, for the views
// and the parts that wait for it. Until the whole tape is in, nothing plays or records: a take
// recorded onto a tape that is still arriving would be saved over the file being read. A tape
// whose file can't be read leaves the sketch as it was, and nothing can be recorded onto it
// (the take's save would replace the stored tape with the take alone).
//
// Threads: main thread only; the tape loader reports here from the main thread.

#include <QObject>
#include <QString>

#include <cstdint>

namespace sorv {

class TapeArrival : public QObject {
    Q_OBJECT

public:
    enum class Phase { in, arriving, unreadable };

    using QObject::QObject;

    Phase phase() const { return phase_; }
    bool arriving() const { return phase_ == Phase::arriving; }
    bool unreadable() const { return phase_ == Phase::unreadable; }
    // Nothing is arriving and nothing failed: takes may start.
    bool in() const { return phase_ == Phase::in; }
    double fraction() const;
    std::int64_t framesArrived() const { return arrived_; }
    std::int64_t framesExpected() const { return expected_; }
    QString text() const;
    // Why the file could not be read (the error's description), or "".
    const QString& failure() const { return failure_; }

    // The loader's reports: a read of `expected` frames begins; `arrived` frames are in; all of
    // them are; the read failed (the sketch stays as it was).
    void begin(std::int64_t expected);
    void advance(std::int64_t arrived);
    void finish();
    void fail(const QString& failure);
    // The sketch was cleared while its tape arrived: what is still arriving is dropped, and the
    // cleared sketch records as any other. Moves the generation on.
    void abandon();
    // Moves on with every abandon(): a read begun under an older generation is dropped.
    std::uint64_t generation() const { return generation_; }

signals:
    void changed();

private:
    Phase phase_ = Phase::in;
    std::int64_t expected_ = 0;
    std::int64_t arrived_ = 0;
    QString failure_;
    std::uint64_t generation_ = 0;
};

} // namespace sorv
