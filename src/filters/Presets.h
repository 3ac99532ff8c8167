#pragma once
// The fourteen Simple-mode presets: ready-made lists of filter rows into which only preset
// 01's new name and the number of listed items are filled. Captions and labels come from the
// caption lookup at the moment of the call, so the rows follow the current language.

#include <QString>
#include <QStringList>

namespace filters {

inline constexpr int kPresetCount = 14;

// The caption key of a preset: "MSG_PRESET01" to "MSG_PRESET14".
QString presetCaptionKey(int number);

// The number (1 to 14) of the first preset whose caption equals the text, ignoring case and
// trimming nothing; 0 when none does. Captions are looked up afresh at every call.
int presetNumber(const QString& text);

// The width of the running number: the count of decimal digits of the Before list's row
// count (1 for 0 to 9 rows, 2 for 10 to 99 rows, and so on).
int padWidth(qint64 beforeRows);

// The filter rows of a preset (1 to 14; any other number gives none), in list order. name is
// preset 01's new name, put into its row as typed; preset 01 with an empty name gives no row.
QStringList presetRows(int preset, const QString& name, qint64 beforeRows);

} // namespace filters
