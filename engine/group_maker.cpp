// The cut of a group between the two threads: each thread's time per
// record and the helper's discard as they were in the last group (the two
// cores are not always alike, nor equally free). Half and half the first
// time.
#include "engine/group_maker.h"

#include <algorithm>

std::int64_t GroupMaker::FirstPart(std::int64_t count) const {
    const Timing& t = m_last;
    if (t.first < 1 || t.count - t.first < 1 || t.make.count() <= 0)
        return count / 2;
    const double mine = double(t.make.count()) / double(t.first);
    const double helpers = double(t.helperMake.count()) / double(t.count - t.first);
    // first * mine = discard + (count - first) * helpers
    const double first = (double(t.discard.count()) + double(count) * helpers) / (mine + helpers);
    // Each thread keeps at least a quarter (and a record) of the work, so
    // one slow measurement cannot leave a thread idle.
    const std::int64_t least = std::max<std::int64_t>(1, count / 4);
    return std::clamp(std::int64_t(std::min(first, double(count))), least, count - least);
}
