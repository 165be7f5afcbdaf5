#pragma once

// The level batch of a running take: one peak per recorded block since the last cut, kept within
// a fixed number of values however long the segment runs. When it is full, neighbouring values are
// pooled pairwise (their maximum) and later blocks are pooled at the same coarser stride, so the
// batch always spans the whole segment evenly.
//
// Threads: main thread only (the engine's hand-off drain).

#include <QList>

namespace sorv {

class LevelBatch {
public:
    explicit LevelBatch(qsizetype capacity);

    void append(float level);
    // Hands the whole batch over (a partly pooled last value included) and starts afresh.
    QList<float> take();
    void clear();

    const QList<float>& values() const { return values_; }
    bool isEmpty() const { return values_.isEmpty() && pooled_ == 0; }
    // Blocks per value.
    int stride() const { return stride_; }

private:
    void push(float value);

    qsizetype capacity_;
    QList<float> values_;
    int stride_ = 1;
    int pooled_ = 0;
    float pool_ = 0.0f;
};

} // namespace sorv
