#pragma once

// What the kit window keeps of automatic matching, shared by work_window.cpp and the bulk
// actions on offers (work_window_match_bulk.cpp).
#include <QTimer>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "assembly/kit_lines.h"
#include "assembly/match_choices.h"
#include "assembly/match_run.h"
#include "assembly/matching.h"
#include "assembly/work_window.h"

struct Tf_work::MatchState {
    std::shared_ptr<matching::PriceIndex> index;  // of the price list as it is now
    std::vector<qint64> ids;                      // _id of each price-list row, by item
    bool reading = false;                         // the price list is being copied
    std::vector<MatchRun::Line> lines;            // what the run matches
    bool selectedOnly = false;
    std::unique_ptr<MatchRun> run;
    QTimer timer;
    std::map<int, std::vector<MatchChoices::Offer>> offers;  // per kit line
    std::set<int> marked;
    std::map<int, kit::Row> undo;  // lines the last run changed, as they were before
    QString rates;                 // the rate labels the index's prices were taken at
};
