#pragma once

// The check-group rule shared by the windows' filters and deletions.
// Box 0 is "текущий", boxes 1 and 2 the window's first and second key.
enum class FilterChoice { Nothing, All, FirstKey, BothKeys, SecondKey };

// Filters: box 0 alone shows all rows; the keys win over box 0.
constexpr FilterChoice chooseFilter(bool box0, bool box1, bool box2) {
    if (box1) return box2 ? FilterChoice::BothKeys : FilterChoice::FirstKey;
    if (box2) return FilterChoice::SecondKey;
    return box0 ? FilterChoice::All : FilterChoice::Nothing;
}
// Deletions read the same table; there FilterChoice::All means the current row only.

#include <QString>
#include <functional>

// The fixed text of a filter or a deletion by the window's two keys: FirstKey gives
// "<prefix> where <key1>=<id1>", BothKeys adds " and <key2>=<id2>", SecondKey gives
// "<prefix> where <key2>=<id2>"; All and Nothing give the prefix alone. The identifiers
// are asked for only when the choice needs them (asking may throw: nothing selected).
QString keyedStatement(const QString& prefix, FilterChoice choice, const QString& key1,
                       const std::function<qint64()>& id1, const QString& key2,
                       const std::function<qint64()>& id2);
