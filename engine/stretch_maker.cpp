// The parts of the stretch maker that do not depend on the kind of record:
// its threads' start and end and the hand-over of made blocks to the
// record loop. Nothing here lets an exception out: the helpers are made
// with new (std::nothrow) into a vector reserved up front, and a helper
// that cannot be had leaves the run fewer threads.
#include "engine/stretch_maker.h"

StretchLayout ChooseLayout(int threads, std::int64_t stretchBytes, std::int64_t recordBytes,
                           std::int64_t draws, std::int64_t capacity, std::int64_t left) {
    const std::int64_t unit = kMt64StateWords / std::gcd(draws, std::int64_t(kMt64StateWords));
    auto recordsOf = [&](std::int64_t bytes) {
        const std::int64_t records =
            std::max<std::int64_t>(1, (bytes + recordBytes - 1) / recordBytes);
        return (records + unit - 1) / unit * unit;
    };
    const std::int64_t blockRecords = (capacity - recordBytes) / recordBytes;
    const std::int64_t most = std::clamp<std::int64_t>(
        std::min<std::int64_t>(2 + threads * kRingBytesPerThread / capacity,
                               (left + blockRecords - 1) / blockRecords),
        2, StagingWriter::kMostBlocks);
    auto makersFor = [&](std::int64_t stretch, std::int64_t ring) {
        // No more threads than there are stretches, nor than the blocks
        // ahead hold stretches at once: one more would only wait (and
        // cost its start and its first jump).
        const std::int64_t busy = (ring - 1) * capacity / (stretch * recordBytes);
        return int(std::min<std::int64_t>(
            {threads, (left + stretch - 1) / stretch, std::max<std::int64_t>(2, busy)}));
    };
    if (stretchBytes > 0) {
        const std::int64_t stretch = recordsOf(stretchBytes);
        const std::int64_t window = (threads + 1) * stretch * recordBytes;
        const std::int64_t ring =
            std::clamp<std::int64_t>(1 + (window + capacity - 1) / capacity, 2, most);
        return {stretch, ring,
                int(std::min<std::int64_t>(threads, (left + stretch - 1) / stretch))};
    }
    // Every thread asked for busy first, where a ring within the bounds
    // allows that: the cheapest such ring, else the cheapest of all.
    StretchLayout best{0, 0, 0};
    std::int64_t least = INT64_MAX;
    bool allBusy = false;
    for (std::int64_t ring = 2; ring <= most; ++ring) {
        const std::int64_t stretch = recordsOf(std::clamp((ring - 1) * capacity / (threads + 1),
                                                          kLeastStretchBytes, kMostStretchBytes));
        const int makers = makersFor(stretch, ring);
        const bool busy = makers == std::min<std::int64_t>(threads, (left + stretch - 1) / stretch);
        const std::int64_t cost = (left / stretch + makers) * kJumpCostBytes +
                                  (ring - 2) * (capacity / kFreshBlockCostDivisor);
        if ((busy && !allBusy) || (busy == allBusy && cost < least)) {
            least = cost;
            allBusy = busy;
            best = {stretch, ring, makers};
        }
    }
    return best;
}

StretchMaker::~StretchMaker() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_window.notify_all();
    for (const auto& helper : m_helpers)
        helper->thread.Wait();
    if (m_writer) {
        // No hand-over tells this maker of its write any more.
        static_cast<void>(m_writer->Settle());
        m_writer->SetWatcher(nullptr);
    }
}

void StretchMaker::OnBlockWritten() {
    // Under the lock, so that a thread that has just found its block not
    // yet admitted is waiting by the time it is told.
    { std::lock_guard<std::mutex> lock(m_mutex); }
    m_window.notify_all();
}

BlockPlan StretchMaker::TakeBlock() {
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::int64_t k = m_taken;
    m_made.wait(lock, [&] {
        if (m_planned <= k)
            return false;
        const Block& block = m_blocks[std::size_t(k) % m_blocks.size()];
        return block.made == block.Records();
    });
    ++m_taken;
    return m_blocks[std::size_t(k) % m_blocks.size()].plan;
}
