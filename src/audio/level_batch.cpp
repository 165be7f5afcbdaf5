#include "audio/level_batch.h"

#include <algorithm>
#include <utility>

namespace sorv {

// An even capacity, so a full batch folds into exact pairs.
LevelBatch::LevelBatch(qsizetype capacity) : capacity_(std::max<qsizetype>(capacity / 2 * 2, 2))
{
    values_.reserve(capacity_);
}

void LevelBatch::append(float level)
{
    pool_ = pooled_ == 0 ? level : std::max(pool_, level);
    if (++pooled_ < stride_)
        return;
    const float value = pool_;
    pooled_ = 0;
    push(value);
}

void LevelBatch::push(float value)
{
    if (values_.size() < capacity_) {
        values_.push_back(value);
        return;
    }
    // Full: every pair becomes one value of twice the stride. The value in hand covers only the
    // old stride, so it waits in the pool for its partner.
    const qsizetype half = values_.size() / 2;
    for (qsizetype i = 0; i < half; ++i)
        values_[i] = std::max(values_[2 * i], values_[2 * i + 1]);
    values_.resize(half);
    const int old = stride_;
    stride_ *= 2;
    pool_ = value;
    pooled_ = old;
}

QList<float> LevelBatch::take()
{
    if (pooled_ > 0)
        values_.push_back(pool_);
    QList<float> out = std::exchange(values_, {});
    values_.reserve(capacity_);
    stride_ = 1;
    pooled_ = 0;
    return out;
}

void LevelBatch::clear()
{
    values_.clear();
    stride_ = 1;
    pooled_ = 0;
}

} // namespace sorv
