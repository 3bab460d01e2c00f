// The steps are counted rather than computed from i, so that the k-th step
// shows k whatever the interval; i * 100 is formed only below 100 records,
// where it is small.
#include "engine/progress_steps.h"

#include <cstdint>

#include "engine/run_progress.h"

ProgressSteps::ProgressSteps(RunProgress* target, std::int64_t count)
    : m_target(target), m_count(count), m_interval(count / 100) {}

void ProgressSteps::AfterRecord(std::int64_t i, std::int64_t bytesHandedOver) {
    if (!m_target)
        return;
    if (m_interval > 0) {
        if (i % m_interval != 0)
            return;
        const std::int32_t bar = m_step;
        ++m_step;
        m_target->OnStep(bar, m_step, bytesHandedOver);
    } else {
        m_target->OnStep(int((i - 1) * 100 / m_count), int(i * 100 / m_count), bytesHandedOver);
    }
}

std::int64_t ProgressSteps::NextStep(std::int64_t first) const {
    if (!m_target)
        return INT64_MAX;
    if (m_interval <= 0)
        return first;
    return (first + m_interval - 1) / m_interval * m_interval;
}
