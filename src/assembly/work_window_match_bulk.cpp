// «Принять первый вариант»: the first offer of many lines at once, instead of one line at a
// time in «Варианты подбора»; the supplier preference for equal fits; remembered pairs and
// the offers kept with a saved kit.
#include <QDateTime>
#include <QItemSelectionModel>
#include <QLabel>
#include <QModelIndex>
#include <QPushButton>
#include <QTableWidget>

#include "assembly/match_offers.h"
#include "assembly/match_prefer_dialog.h"
#include "assembly/work_window_match.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "store/textnum.h"
#include "ui/action.h"
#include "ui/prompts.h"

void Tf_work::btn_match_acceptClick() {
    if (matchRunning()) return;
    // Lines still waiting for a choice: offered something, no item yet.
    auto waiting = [&](int line) {
        const auto it = m_match->offers.find(line);
        return it != m_match->offers.end() && !it->second.empty() && line <= lineCount() &&
               !lineHasItem(line);
    };
    std::set<int> lines;
    for (const QModelIndex& i : StringGrid1->selectionModel()->selectedIndexes())
        if (waiting(i.row() + 1)) lines.insert(i.row() + 1);
    // Taken for all yellow lines at once, a first variant that states an attribute other
    // than the line's (curve B for C16) would pass unseen: those lines stay to be chosen.
    // Lines the estimator selected are taken as asked.
    int clashing = 0;
    if (lines.empty()) {
        for (const auto& [line, offers] : m_match->offers) {
            if (!waiting(line)) continue;
            if (offers.front().why.contains(u"расходится:"))
                ++clashing;
            else
                lines.insert(line);
        }
        if (lines.empty() && clashing > 0) {
            prompts().message(this, "Подбор",
                              QString("Первый вариант каждой жёлтой строки (%1) расходится с "
                                      "тем, что указано в строке: выберите вариант сами.")
                                  .arg(clashing));
            return;
        }
        if (lines.empty()) {
            prompts().message(this, "Подбор", "Нет строк, ожидающих выбора варианта.");
            return;
        }
        if (!prompts().question(
                this, "Подбор",
                QString("Заполнить первым вариантом все жёлтые строки (%1)?").arg(lines.size()) +
                    (clashing > 0 ? QString(" Строки, где первый вариант расходится с тем, что "
                                            "указано в строке (%1), останутся для выбора.")
                                        .arg(clashing)
                                  : QString())))
            return;
    }
    // Taken back with the run by «Отменить подбор».
    for (int line : lines) rememberForUndo(line);
    int taken = 0;
    for (int line : lines) {
        chooseOffer(line, 0);
        taken += lineHasItem(line);
    }
    l_match->setText(
        QString("Принят первый вариант: %1 из %2 строк.").arg(taken).arg(lines.size()) +
        (clashing > 0 ? QString(" Оставлено для выбора: %1 (первый вариант расходится).")
                            .arg(clashing)
                      : QString()));
    updateMatchControls();
}

// --- the supplier preference for equal fits ---

void Tf_work::showMatchPreference() {
    const QString text = "Из равных: " + m_match->preference.describe();
    // Cut to the button's width (its frame and margins aside); the hint holds it whole.
    btn_match_prefer->setText(text);
    const QFontMetrics metrics = btn_match_prefer->fontMetrics();
    const int frame = btn_match_prefer->sizeHint().width() - metrics.horizontalAdvance(text);
    btn_match_prefer->setText(
        metrics.elidedText(text, Qt::ElideRight, btn_match_prefer->width() - frame));
    btn_match_prefer->setToolTip(text +
                                 ". Нажмите, чтобы выбрать: самую дешёвую или позицию "
                                 "отмеченных поставщиков по порядку.");
}

void Tf_work::btn_match_preferClick() {
    runAction(this, [this] {
        SqlList firms(db, QStringLiteral("tfirms"),
                      QStringLiteral("select fdescr from tfirms order by fdescr"));
        firms.open();
        firms.fetchAll();
        QStringList names;
        for (int row = 0; row < firms.rowCount(); ++row) names << firms.value(row, 0);
        f_match_prefer->edit(m_match->preference, names);
        f_match_prefer->open();
    });
}

// --- remembered pairs and the offers kept with a kit ---

void Tf_work::recallForMatch() {
    m_match->recalled.clear();
    std::vector<memory::LineText> texts;
    for (const MatchRun::Line& l : m_match->lines) texts.push_back({l.name, l.model});
    m_match->recalled = memory::recall(db, texts);
    if (m_match->recalled.empty()) return;
    // A supplier is remembered by name; the price list names it by _id.
    std::multimap<QString, qint64> suppliers;
    SqlList firms(db, QStringLiteral("tfirms"), QStringLiteral("select _id, fdescr from tfirms"));
    firms.open();
    firms.fetchAll();
    for (int row = 0; row < firms.rowCount(); ++row)
        suppliers.emplace(textnum::trimmed(firms.value(row, 1)), firms.value(row, 0).toLongLong());
    for (MatchRun::Line& l : m_match->lines) {
        const auto r = m_match->recalled.find(memory::lineKey(l.name, l.model));
        if (r == m_match->recalled.end()) continue;
        memory::Wanted wanted{{}, r->second.item.article, r->second.item.name};
        const QString supplier = textnum::trimmed(r->second.item.supplier);
        if (!supplier.isEmpty()) {
            const auto [from, to] = suppliers.equal_range(supplier);
            for (auto it = from; it != to; ++it) wanted.suppliers.push_back(it->second);
            if (wanted.suppliers.empty()) continue;  // the supplier is gone, and its items
        }
        l.remembered = wanted;
    }
}

void Tf_work::storeMatchWithKit(const std::vector<kit::Row>& rows, const kit::StoredUnder& under) {
    memory::remember(db, memory::pairsOfKit(rows, under.project, under.object,
                                            QDateTime::currentDateTime().toString(
                                                QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    std::map<int, LineOffers> kept;
    for (const auto& [line, lineOffers] : m_match->offers) {
        if (line > int(rows.size()) || lineOffers.empty()) continue;
        LineOffers& l = kept[line];
        l.offers = lineOffers;
        l.lineName = rows[size_t(line - 1)][kit::kName];
        l.lineModel = rows[size_t(line - 1)][kit::kModel];
        l.mark = offers::kChosen;
        const auto m = m_match->marked.find(line);
        if (m == m_match->marked.end()) continue;
        l.hint = m->second.hint;
        switch (m->second.mark) {
            case MatchMark::Filled:
                l.mark = offers::kFilled;
                break;
            case MatchMark::Choose:
                l.mark = offers::kChoose;
                break;
            case MatchMark::Remembered:
                l.mark = offers::kRemembered;
                break;
            case MatchMark::NotFound:
            case MatchMark::Chosen:
                break;
        }
    }
    offers::store(db, under, kept);
}

void Tf_work::restoreKeptOffers(const std::map<int, LineOffers>& kept) {
    for (const auto& [line, l] : kept) {
        // Offers of another line (the kit was changed outside this window) are left out.
        if (line > lineCount() || cell(line, kit::kName) != l.lineName ||
            cell(line, kit::kModel) != l.lineModel || l.offers.empty())
            continue;
        m_match->offers[line] = l.offers;
        const MatchMark mark = l.mark == offers::kFilled       ? MatchMark::Filled
                               : l.mark == offers::kChoose     ? MatchMark::Choose
                               : l.mark == offers::kRemembered ? MatchMark::Remembered
                                                               : MatchMark::Chosen;
        markLine(line, mark, l.hint);
    }
    updateMatchControls();
}
