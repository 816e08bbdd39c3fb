/*
 * Runs price-index matching of kit lines on a thread of its own, and provides two helpers for
 * showing prices and reasons. The constructor starts the thread at once. work builds the index if
 * it was not built, then recall looks up the remembered items, then each line is matched in turn,
 * writing m_verdicts[i] and advancing m_matched. Cancellation is the atomic m_cancel, which is
 * checked between lines and passed to build and findItems; the destructor sets it and joins the
 * thread. The result vectors are written without locks, so they are read once finished() is true.
 */
#include "assembly/match_run.h"

#include <QStringList>
#include <cmath>
#include <limits>

#include "assembly/costing.h"
#include "store/textnum.h"

double priceInRoubles(const QString& price, const QString& currency, const QString& euroLabel,
                      const QString& dollarLabel) {
    // A price that is no number is unknown here, not free.
    if (!textnum::read(price.trimmed())) return std::numeric_limits<double>::quiet_NaN();
    try {
        // The kit's own rule for a line's sum, for one piece.
        const QString sum = costing::lineSum(price, currency, u"1", euroLabel, dollarLabel);
        // A sum that does not read as a number also gives NaN.
        return textnum::read(sum).value_or(std::numeric_limits<double>::quiet_NaN());
    } catch (const std::exception&) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

// Joins up to three parts with "; ": keys stated alike, described from the item; clashes, as the
// item's value «вместо» the line's; and open keys, described from the line. Empty parts are left
// out, so when no key was compared the result is empty.
QString whyOffered(const matching::PriceIndex& index, const QString& lineName, const QString& model,
                   int item) {
    using namespace matching;
    const Attributes line = index.lineAttributes(lineName, model);
    const Attributes offered = index.itemAttributes(item);
    const AttrFit fit = compareAttributes(line, offered);
    auto list = [&](const std::vector<Attr>& keys, const Attributes& from) {
        QStringList out;
        for (Attr k : keys) out << describe(from, k);
        return out.join(", ");
    };
    QStringList parts;
    if (!fit.matchedKeys.empty()) parts << "совпадает: " + list(fit.matchedKeys, offered);
    if (!fit.clashingKeys.empty()) {
        QStringList clashes;
        for (Attr k : fit.clashingKeys)
            clashes << describe(offered, k) + " вместо " + describe(line, k);
        parts << "расходится: " + clashes.join(", ");
    }
    if (!fit.openKeys.empty()) parts << "не указано: " + list(fit.openKeys, line);
    return parts.join("; ");
}

// m_verdicts and m_remembered are sized from m_lines, which is declared before them and so is
// already filled. m_building is read from the index once, before the thread starts.
MatchRun::MatchRun(std::shared_ptr<matching::PriceIndex> index, std::vector<Line> lines,
                   std::shared_ptr<const std::vector<qint64>> suppliers)
    : m_index(std::move(index)),
      m_lines(std::move(lines)),
      m_verdicts(m_lines.size()),
      m_suppliers(std::move(suppliers)),
      m_remembered(m_lines.size()),
      m_building(!m_index->isBuilt()) {
    // The thread starts in the body, after every member has been initialised.
    m_thread = std::thread([this] { work(); });
}

MatchRun::~MatchRun() {
    m_cancel = true;
    if (m_thread.joinable()) m_thread.join();
}

int MatchRun::percent() const {
    // With no lines the matching share counts as done. Example: while building, 30000 of 60000
    // items built and no lines matched gives 60·0.5 + 40·0 = 30.
    const double lines = m_lines.empty() ? 1 : double(m_matched) / double(m_lines.size());
    if (!m_building) return int(100 * lines);
    const int items = m_index->size();
    const double built = items == 0 ? 1 : double(m_built) / items;
    // Building a big index takes about as long as matching a thousand lines.
    return int(60 * built + 40 * lines);
}

void MatchRun::work() {
    // A build that returns false ends the run with default verdicts and nothing recalled, but
    // finished still becomes true.
    if (m_building && !m_index->build(&m_cancel, [this](int done) { m_built = done; })) {
        m_finished = true;
        return;
    }
    recall();
    // On cancel the loop stops, and the unmatched lines keep default verdicts.
    for (size_t i = 0; i < m_lines.size() && !m_cancel; ++i) {
        m_verdicts[i] = m_index->match(m_lines[i].name, m_lines[i].model);
        m_matched = int(i + 1);
    }
    m_finished = true;
}

void MatchRun::recall() {
    std::vector<memory::Wanted> wanted;
    std::vector<size_t> lineOf;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (!m_lines[i].remembered) continue;
        wanted.push_back(*m_lines[i].remembered);
        lineOf.push_back(i);
    }
    if (wanted.empty()) return;
    static const std::vector<qint64> none;
    const std::vector<std::optional<int>> found =
        memory::findItems(*m_index, m_suppliers ? *m_suppliers : none, wanted, &m_cancel);
    // found[w] answers wanted[w], and lineOf maps it back to its line; lines with no remembered
    // item keep nullopt.
    for (size_t w = 0; w < found.size(); ++w) m_remembered[lineOf[w]] = found[w];
}
