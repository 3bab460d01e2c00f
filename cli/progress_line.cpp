// A carriage return redraws the line; what a longer line left behind is
// cleared with the terminal's erase sequence, or with spaces where the
// console has none.
#include "cli/progress_line.h"

#include <cstdio>
#include <string>

#include "cli/progress_text.h"
#include "platform/core/run_signals.h"
#include "platform/core/system_io.h"

void ProgressLine::Update(std::int64_t done) {
    const Clock::time_point now = Clock::now();
    // Noted even when nothing is redrawn, so that the rate rests on the bytes of skipped updates
    // too.
    m_rate.Add(std::chrono::duration<double>(now - m_start).count(), done);
    // m_lastDraw holds no real time before the first draw, so m_drawn is asked first.
    if (m_drawn && now - m_lastDraw < std::chrono::milliseconds(250))
        return;
    Draw(done, now);
}

void ProgressLine::Finish(std::int64_t done) {
    const Clock::time_point now = Clock::now();
    m_rate.Add(std::chrono::duration<double>(now - m_start).count(), done);
    Draw(done, now);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

void ProgressLine::Draw(std::int64_t done, Clock::time_point now) {
    if (!m_drawn || (m_signals && m_signals->TakeResize())) {
        m_columns = platform::StandardErrorColumns();
        // FormatProgressLine takes a width of 0 or less as no limit, so an unknown width becomes
        // 80 columns here.
        if (m_columns <= 0)
            m_columns = 80;
    }
    const std::string line = FormatProgressLine(done, m_total, m_rate.BytesPerSecond(), m_columns);
    if (platform::StandardErrorTakesEscapes()) {
        std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
    } else {
        // Spaces cover the rest of a longer line: 60 characters followed by 52 need 8. The lengths
        // are unsigned, so they are compared before they are subtracted.
        const std::size_t blanks = m_lastLength > line.size() ? m_lastLength - line.size() : 0;
        std::fprintf(stderr, "\r%s%s", line.c_str(), std::string(blanks, ' ').c_str());
    }
    m_lastLength = line.size();
    std::fflush(stderr);
    m_drawn = true;
    m_lastDraw = now;
}
