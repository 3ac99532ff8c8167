#pragma once
// The filter rows as the rename run reads them, and the name filters: every filter type
// except the two tag filters. Each applies one row to an item's working name or extension;
// nothing here touches the disk except reading an item's dates for Add date.

#include "engine/RunItem.h"

#include <QDateTime>
#include <QString>
#include <QStringMatcher>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace engine {

// The parts of a filter row: split at every " > ", empty parts kept. Part 0 is the caption.
QStringList filterRowParts(const QString& row);

// The value of a labelled part ("Start: 1"): the text between its first ": " and the next
// ": " or its end. None when the part holds no ": ".
std::optional<QString> labelledValue(const QString& part);

// A filter row taken apart: its parts, and each part's labelled value with that value as a
// whole number (cInt, 0 where a part has none). A run takes each row apart once, not once
// per item.
struct FilterRow {
    FilterRow() = default;
    FilterRow(const QStringList& parts); // NOLINT: a row is its parts, read once
    QStringList parts;
    std::vector<std::optional<QString>> values;
    std::vector<qint32> numbers;
    // The search of Replace text or Remove text, ignoring case; made when first used and
    // again when the text searched for differs.
    mutable std::optional<QStringMatcher> finder;
};

// What the filters of one run share.
struct RunValues {
    QDateTime runDate;  // the current date of every Add date row that takes today
    qint32 counter = -1; // the numbering counter of every Add numbers row and every item
};

// The dates of the item, read when an Add date row asks for them.
struct ItemDates {
    std::function<QDateTime()> created;
    std::function<QDateTime()> modified;
};

// Applies one name filter (codes 0 to 10 and 13) to the working name or extension. False when
// the row lacks a part the filter reads, or a labelled part its ": ": nothing changes then.
// Texts are added and replaced in the working name's own string where it has room.
bool applyNameFilter(qint32 type, const FilterRow& row, WorkingName& working, RunValues& run,
                     const ItemDates& dates);

// Every word begins with a capital letter and goes on in small letters. A word is a run of
// letters, digits, marks and apostrophes ("o'neil" gives "O'neil", "3rd" stays "3rd").
QString titleCase(const QString& text);

} // namespace engine
