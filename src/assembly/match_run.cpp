#include "assembly/match_run.h"

MatchRun::MatchRun(std::shared_ptr<matching::PriceIndex> index, std::vector<Line> lines)
    : m_index(std::move(index)),
      m_lines(std::move(lines)),
      m_verdicts(m_lines.size()),
      m_building(!m_index->isBuilt()) {
    m_thread = std::thread([this] { work(); });
}

MatchRun::~MatchRun() {
    m_cancel = true;
    if (m_thread.joinable()) m_thread.join();
}

int MatchRun::percent() const {
    const double lines = m_lines.empty() ? 1 : double(m_matched) / double(m_lines.size());
    if (!m_building) return int(100 * lines);
    const int items = m_index->size();
    const double built = items == 0 ? 1 : double(m_built) / items;
    // Building a big index takes about as long as matching a thousand lines.
    return int(60 * built + 40 * lines);
}

void MatchRun::work() {
    if (m_building && !m_index->build(&m_cancel, [this](int done) { m_built = done; })) {
        m_finished = true;
        return;
    }
    for (size_t i = 0; i < m_lines.size() && !m_cancel; ++i) {
        m_verdicts[i] = m_index->match(m_lines[i].name, m_lines[i].model);
        m_matched = int(i + 1);
    }
    m_finished = true;
}
