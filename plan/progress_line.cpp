#include "plan/progress_line.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace glass {

void ProgressLine::drawn(std::size_t done, std::size_t total, const DrawingKey &key)
{
    // On a terminal the line is redrawn in place up to ten times a second; in a log, whole
    // lines every five seconds.
    const bool log = m_progress.terminalColumns <= 0;
    const auto now = std::chrono::steady_clock::now();
    if (done < total && now - m_lastShown < std::chrono::milliseconds(log ? 5000 : 100))
        return;
    m_lastShown = now;
    m_shownInPlace = !log;
    const double seconds = std::chrono::duration<double>(now - m_started).count();
    const double rate = seconds > 0 ? double(done) / seconds : 0;
    char figures[96];
    if (done == total)
        std::snprintf(figures, sizeof figures, ", %.1f a second, in %.2f s", rate, seconds);
    else if (rate > 0)
        std::snprintf(figures, sizeof figures, ", %.1f a second, %.0f s left", rate,
                      std::ceil(double(total - done) / rate));
    else
        figures[0] = '\0';
    std::string line = m_options.program + ": " + std::to_string(done) + "/" +
                       std::to_string(total) + " drawn" + figures + " (seed " +
                       std::to_string(key.seed);
    for (const Setting &setting : SettingTable)
        if (m_options.varies(setting))
            line += ", " + std::string(setting.name) + " " +
                    m_options.shownValue(setting, key.combination);
    if (m_options.sequenceFrames() > 1)
        line += ", frame " + std::to_string(key.frame);
    line += ")";
    if (log) {
        m_err << line << '\n' << std::flush;
        return;
    }
    // Cut to the terminal's width, so it never wraps, and padded over a longer line before.
    const auto width = std::size_t(m_progress.terminalColumns - 1);
    if (line.size() > width)
        line.resize(width);
    m_err << '\r' << line << std::string(width - line.size(), ' ') << std::flush;
}

void ProgressLine::end()
{
    if (m_shownInPlace)
        m_err << '\n';
}

} // namespace glass
