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
