// «Принять первый вариант»: the first offer of many lines at once, instead of one line at a
// time in «Варианты подбора».
#include <QLabel>
#include <QModelIndex>
#include <QPushButton>
#include <QTableWidget>
#include <QItemSelectionModel>

#include "assembly/work_window_match.h"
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
    if (lines.empty()) {
        for (const auto& [line, offers] : m_match->offers)
            if (waiting(line)) lines.insert(line);
        if (lines.empty()) {
            prompts().message(this, "Подбор", "Нет строк, ожидающих выбора варианта.");
            return;
        }
        if (!prompts().question(this, "Подбор",
                                QString("Заполнить первым вариантом все жёлтые строки (%1)?")
                                    .arg(lines.size())))
            return;
    }
    // Taken back with the run by «Отменить подбор».
    for (int line : lines) rememberForUndo(line);
    int taken = 0;
    for (int line : lines) {
        chooseOffer(line, 0);
        taken += lineHasItem(line);
    }
    l_match->setText(QString("Принят первый вариант: %1 из %2 строк.").arg(taken).arg(lines.size()));
    updateMatchControls();
}
