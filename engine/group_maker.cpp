// The cuts of a group between the making threads (Make): each thread's
// time per record and each helper's time to move its generator on per
// record passed over, as they were in the last group (the cores are not
// always alike, nor equally free). Equal parts the first time.
//
// With every thread ending at the same time T, thread 0 makes T / a0
// records and helper t, which first passes over the S_t records before
// its part at d_t each, makes (T - d_t * S_t) / a_t: the parts follow one
// from another, and T is whatever makes them add up to the group. Moving
// on costs a fraction of making, so later parts are smaller.
//
// Nothing here lets an exception out: the helpers, their threads and the
// numbers of the cuts are set up front, and what cannot be had (memory, a
// thread) only leaves the run fewer threads.
#include "engine/group_maker.h"

#include <algorithm>

GroupMaker::~GroupMaker() = default;

std::size_t GroupMaker::StartHelpers(int wanted) {
    const std::size_t helpers = std::size_t(std::max(wanted, 1) - 1);
    if (m_helpers.size() >= helpers)
        return m_helpers.size();
    try {
        m_helpers.reserve(helpers);
        m_cuts.reserve(helpers + 2);
        m_share.reserve(helpers + 1);
    } catch (const std::bad_alloc&) {
        return m_helpers.size();
    }
    while (m_helpers.size() < helpers) {
        std::unique_ptr<Helper> helper(new (std::nothrow) Helper);
        if (!helper || !helper->thread.Available())
            break;
        m_helpers.push_back(std::move(helper)); // reserved: cannot throw
    }
    return m_helpers.size();
}

int GroupMaker::Parts(std::int64_t count, std::int64_t bytes, int threads) {
    const int wanted = std::min(threads, m_threads);
    if (wanted < 2 || count < 2 || bytes < kSplitBytes)
        return 1;
    const int parts = int(std::min<std::int64_t>(wanted, count));
    return 1 + std::min(int(StartHelpers(parts)), parts - 1);
}

void GroupMaker::Cuts(std::int64_t count, int parts) {
    m_share.assign(std::size_t(parts), 1.0); // reserved: cannot throw
    std::vector<double>& share = m_share;
    const auto perRecord = [](Clock::duration time, std::int64_t records) {
        return records > 0 ? double(time.count()) / double(records) : 0.0;
    };
    const double mine = perRecord(m_last.make, m_last.records);
    bool measured = m_measured && mine > 0;
    for (int p = 1; p < parts && measured; ++p)
        measured = perRecord(m_helpers[std::size_t(p - 1)]->last.make,
                             m_helpers[std::size_t(p - 1)]->last.records) > 0;
    if (measured) {
        // T = 1: thread 0 makes 1 / a0, each helper what is left of T once
        // it has moved on past the parts before it.
        share[0] = 1.0 / mine;
        double before = share[0];
        for (int p = 1; p < parts; ++p) {
            const Timing& t = m_helpers[std::size_t(p - 1)]->last;
            const double make = perRecord(t.make, t.records);
            const double move = perRecord(t.discard, t.skipped);
            share[std::size_t(p)] = std::max(0.0, (1.0 - move * before) / make);
            before += share[std::size_t(p)];
        }
    }
    // Every thread keeps at least a quarter of an equal part (and a
    // record), so that one slow measurement cannot leave a thread idle for
    // good: its next measurement comes from that part.
    double total = 0;
    for (double s : share)
        total += s;
    const std::int64_t least = std::max<std::int64_t>(1, count / (4 * parts));
    m_cuts.assign(std::size_t(parts) + 1, 0); // reserved: cannot throw
    std::vector<std::int64_t>& cuts = m_cuts;
    double sum = 0;
    for (int p = 0; p < parts; ++p) {
        sum += share[std::size_t(p)];
        const std::int64_t wanted = std::int64_t(double(count) * (sum / total));
        const std::int64_t from = cuts[std::size_t(p)] + least;
        const std::int64_t to = count - least * (parts - 1 - p);
        cuts[std::size_t(p) + 1] = p == parts - 1 ? count : std::clamp(wanted, from, to);
    }
}
