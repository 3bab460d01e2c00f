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
// The stretches (MakeAhead): a block is the most a run can make ahead,
// since its bytes are made where they are written and the write calls are
// those of staging. A stretch of a block's records divided by the threads
// gives every thread the same share of each block (any run of N whole
// stretches holds one of each thread), but a jump costs what making some
// 0.7 MB does, so no stretch is shorter than kLeastStretchBytes: beyond
// the threads that fills, a block keeps only that many of them busy (see
// README, Throughput). A stretch is a whole number of 312-draw blocks of
// the generator, so that one jump fits every thread at every stretch.
//
// Nothing here lets an exception out: the helpers, their threads and the
// numbers of the cuts are set up front, and what cannot be had (memory, a
// thread) only leaves the run fewer threads.
#include "engine/group_maker.h"

#include <algorithm>
#include <numeric>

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

bool GroupMaker::LayOut(std::int64_t first, std::int64_t draws, std::int64_t recordBytes,
                        const Mt19937_64& generator, std::int64_t blockRecords, std::int64_t left) {
    if (m_threads < 2 || draws <= 0 || recordBytes <= 0)
        return false;
    // Records per stretch: a share of a block, at least
    // m_leastStretchBytes, and a whole number of the generator's 312-word
    // blocks. No more threads are started than the run has stretches.
    const std::int64_t unit = kMt64StateWords / std::gcd(draws, std::int64_t(kMt64StateWords));
    const std::int64_t least = (m_leastStretchBytes + recordBytes - 1) / recordBytes;
    auto stretchFor = [&](std::int64_t makers) {
        const std::int64_t stretch =
            std::max<std::int64_t>({1, (blockRecords + makers - 1) / makers, least});
        return (stretch + unit - 1) / unit * unit;
    };
    const std::int64_t stretches = (left + stretchFor(m_threads) - 1) / stretchFor(m_threads);
    const int wanted = int(std::min<std::int64_t>(m_threads, stretches));
    if (wanted < 2)
        return false;
    const std::size_t helpers = StartHelpers(wanted);
    if (helpers == 0)
        return false;
    try {
        m_place.assign(helpers + 1, Place{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_makers = int(helpers) + 1;
    m_stretch = stretchFor(m_makers);
    m_draws = draws;
    m_origin = first;
    const std::uint64_t stretchBlocks =
        std::uint64_t(m_stretch) * std::uint64_t(draws) / kMt64StateWords;
    m_next.Set(stretchBlocks);
    m_pass.Set(stretchBlocks * std::uint64_t(m_makers - 1));
    m_chain = generator;
    m_chainAt = first;
    return true;
}

std::int64_t GroupMaker::NextOf(int t, std::int64_t r) const {
    const std::int64_t k = (r - m_origin) / m_stretch;
    const int owner = int(k % m_makers);
    if (owner == t)
        return r;
    return m_origin + (k + (t - owner + m_makers) % m_makers) * m_stretch;
}

void GroupMaker::Catch(std::int64_t first, std::int64_t end, const Mt19937_64& generator) {
    for (int t = 0; t < m_makers; ++t) {
        Place& place = m_place[std::size_t(t)];
        const std::int64_t want = NextOf(t, first);
        if (place.at == want || (place.at < 0 && want > end))
            continue;
        Mt19937_64& mine = Generator(t);
        if (want == first) {
            mine = generator;
        } else if (place.at < 0 && want >= m_chainAt) {
            // Placed for the first time: at the start of one of its
            // stretches, which the chain reaches one stretch at a time.
            while (m_chainAt < want) {
                m_chain.Jump(m_next);
                m_chainAt += m_stretch;
            }
            mine = m_chain;
        } else {
            // The run's generator drew for records that were this thread's
            // (a record across the end of a block), and its next stretch
            // starts further on.
            mine = generator;
            const std::uint64_t distance = std::uint64_t(want - first) * std::uint64_t(m_draws);
            if (distance == m_pass.Draws())
                mine.Jump(m_pass);
            else
                mine.Jump(distance);
        }
        place.at = want;
    }
}
