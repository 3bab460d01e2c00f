// The parts of the stretch maker that do not depend on the kind of record:
// its threads' start and end and the hand-over of made blocks to the
// record loop. Nothing here lets an exception out: the helpers are made
// with new (std::nothrow) into a vector reserved up front, and a helper
// that cannot be had leaves the run fewer threads.
#include "engine/stretch_maker.h"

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

std::size_t StretchMaker::StartHelpers(int wanted) {
    const std::size_t helpers = std::size_t(std::max(wanted, 0));
    try {
        m_helpers.reserve(helpers);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    while (m_helpers.size() < helpers) {
        std::unique_ptr<Helper> helper(new (std::nothrow) Helper);
        if (!helper || !helper->thread.Available())
            break;
        m_helpers.push_back(std::move(helper)); // reserved: cannot throw
    }
    return m_helpers.size();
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
