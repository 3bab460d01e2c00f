// Where a run takes its progress steps. The rule is the dialog's: a
// hundred steps for a job of 100 records or more, a step per record below
// that. A run asks where the next step falls so that it can make all the
// records up to it in one go, since nothing is shown between them.
#pragma once

#include <cstdint>

class RunProgress;

class ProgressSteps {
public:
    // count is the run's record count; without a target nothing is shown
    // and no record takes a step.
    ProgressSteps(RunProgress* target, std::int64_t count);

    // Called after record i (1-based) with the bytes handed over so far;
    // shows the step that falls there, if one does. With 100 records or
    // more a step comes after every interval-th record (interval = count
    // / 100): the bar gets the step number, then the percent the step
    // number plus one. Below 100 records that interval would be 0, so
    // instead every record takes a step that shows the true share done:
    // bar (i - 1) * 100 / count, percent i * 100 / count.
    void AfterRecord(std::int64_t i, std::int64_t bytesHandedOver);

    // The number of the first record from first on that takes a step, or
    // the largest record number when none does.
    std::int64_t NextStep(std::int64_t first) const;

private:
    RunProgress* m_target;
    std::int64_t m_count;
    std::int64_t m_interval;
    std::int32_t m_step = 0;
};
