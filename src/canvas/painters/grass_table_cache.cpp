/*
 * Keeps one set of grass tables for each draw item by position; the store grows but never shrinks,
 * and count_ alone decides which tables can be read.
 */
#include "canvas/painters/grass_table_cache.h"

namespace sorv {

void GrassTableCache::prepare(const BrushWaveformState& s, std::span<const DrawItem> items, const LayerFrame& f)
{
    count_ = s.style == WaveformStyle::grass ? items.size() : 0;
    while (tables_.size() < count_)
        tables_.emplace_back();
    for (std::size_t i = 0; i < count_; ++i)
        prepareGrassTables(tables_[i], s, items[i], f);
}

const GrassTables* GrassTableCache::of(std::size_t item) const
{
    return item < count_ ? &tables_[item] : nullptr;
}

} // namespace sorv
