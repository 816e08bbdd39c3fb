#pragma once

// What the kit window keeps of automatic matching, shared by work_window.cpp and the bulk
// actions on offers, remembered pairs and the supplier preference
// (work_window_match_bulk.cpp).
#include <QTimer>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "assembly/kit_lines.h"
#include "assembly/match_choices.h"
#include "assembly/match_memory.h"
#include "assembly/match_preference.h"
#include "assembly/match_run.h"
#include "assembly/matching.h"
#include "assembly/work_window.h"

struct Tf_work::MatchState {
    std::shared_ptr<matching::PriceIndex> index;  // of the price list as it is now
    std::vector<qint64> ids;                      // _id of each price-list row, by item
    // The supplier (_id) of each item, for finding remembered items; shared with the run.
    std::shared_ptr<std::vector<qint64>> suppliers;
    bool reading = false;               // the price list is being copied
    std::vector<MatchRun::Line> lines;  // what the run matches
    bool selectedOnly = false;
    std::unique_ptr<MatchRun> run;
    QTimer timer;
    std::map<int, std::vector<MatchChoices::Offer>> offers;  // per kit line
    struct Mark {
        MatchMark mark;
        QString hint;
    };
    std::map<int, Mark> marked;
    std::map<int, kit::Row> undo;  // lines the last run changed, as they were before
    QString rates;                 // the rate labels the index's prices were taken at
    std::map<QString, memory::Remembered> recalled;  // for the run's lines, by line key
    SupplierPreference preference;
};
