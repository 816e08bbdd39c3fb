#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "assembly/match_memory.h"
#include "assembly/matching.h"

// One run of automatic matching on a thread of its own, so that the kit window stays
// usable: the index is built if it is not yet, the items remembered for some lines are
// looked for in it (match_memory.h), then every line is matched. The window
// asks now and then how far it got, and takes the verdicts when it is done. Plain code:
// no widget, no list; the index holds copies of the texts it needs.
// A price in roubles at the rates shown (the euro's and the dollar's labels), for taking the
// cheapest of equal fits; NaN when it cannot be told (no price, an unknown currency).
double priceInRoubles(const QString& price, const QString& currency, const QString& euroLabel,
                      const QString& dollarLabel);

// For a person, why an item was offered for a line: «совпадает: 16 А, характеристика C;
// расходится: 3P; не указано: белый».
QString whyOffered(const matching::PriceIndex& index, const QString& lineName, const QString& model,
                   int item);

class MatchRun {
  public:
    struct Line {
        int line;  // the kit line, as the window counts them
        QString name;
        QString model;
        std::optional<memory::Wanted> remembered;  // the item remembered for its text
    };

    // suppliers: each item's supplier _id, for finding remembered items (may be empty when
    // no line has one).
    MatchRun(std::shared_ptr<matching::PriceIndex> index, std::vector<Line> lines,
             std::shared_ptr<const std::vector<qint64>> suppliers = {});
    ~MatchRun();  // cancels and waits
    MatchRun(const MatchRun&) = delete;
    MatchRun& operator=(const MatchRun&) = delete;

    void cancel() { m_cancel = true; }
    bool cancelled() const { return m_cancel; }
    bool finished() const { return m_finished; }
    // 0…100: the index building takes the first part when it has to be built.
    int percent() const;

    const std::vector<Line>& lines() const { return m_lines; }
    // One per line, in order; complete only once finished and not cancelled.
    const std::vector<matching::Verdict>& verdicts() const { return m_verdicts; }
    // One per line: the remembered item found in the index, if any.
    const std::vector<std::optional<int>>& remembered() const { return m_remembered; }

  private:
    void work();
    void recall();

    std::shared_ptr<matching::PriceIndex> m_index;
    std::vector<Line> m_lines;
    std::vector<matching::Verdict> m_verdicts;
    std::shared_ptr<const std::vector<qint64>> m_suppliers;
    std::vector<std::optional<int>> m_remembered;
    bool m_building;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_built{0};
    std::atomic<int> m_matched{0};
    std::thread m_thread;
};
