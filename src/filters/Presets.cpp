// The presets' recipes. Every row is a filter row: the caption of its filter type, then its
// parts, each after " > ". A labelled part is the label's caption followed directly by a fixed
// literal that carries its own separator: the photo rows write "Format:" with no blank before
// the template (the tag filters trim it), and the date rows' Date part is a placeholder that
// only a custom date (type 3) would read.

#include "filters/Presets.h"

#include "lang/modLanguages.h"

#include <array>
#include <vector>

namespace filters {
namespace {

enum class Form { ChangeName, Numbering, Clear, Audio, Photo, Date };

// One row of a preset. Photo rows: a = template, b = position text. Date rows: a = position
// text, b = format text, c = date text.
struct RowSpec {
    Form form;
    const char* a = "";
    const char* b = "";
    const char* c = "";
};

const std::array<std::vector<RowSpec>, kPresetCount> kPresets = {{
    /* 01 */ {{Form::ChangeName}, {Form::Numbering}},
    /* 02 */ {{Form::Clear}, {Form::Audio}},
    /* 03 */ {{Form::Clear}, {Form::Photo, "[Datetime].", ": 1"}, {Form::Numbering}},
    /* 04 */ {{Form::Photo, "[Datetime].", ": 0"}},
    /* 05 */ {{Form::Photo, ".[Datetime]", ": 1"}},
    /* 06 */ {{Form::Photo, "[Make].", ": 0"}},
    /* 07 */ {{Form::Photo, ".[Make]", ": 1"}},
    /* 08 */ {{Form::Photo, "[Model].", ": 0"}},
    /* 09 */ {{Form::Photo, ".[Model]", ": 1"}},
    /* 10 */ {{Form::Photo, "[ExifImageWidth]x[ExifImageHeight].", ": 0"}},
    /* 11 */ {{Form::Photo, ".[ExifImageWidth]x[ExifImageHeight]", ": 1"}},
    /* 12 */
    {{Form::Clear}, {Form::Date, ": 0", ": YYYY-MM-DD hh-mm-ss.", ": 1111-11-11 11-11-11."}, {Form::Numbering}},
    /* 13 */ {{Form::Date, ": 0", ": YYYY-MM-DD hh-mm-ss.", ": 1111-11-11 11-11-11."}},
    /* 14 */ {{Form::Date, ": 1", ": .YYYY-MM-DD hh-mm-ss", ": .1111-11-11 11-11-11"}},
}};

QString caption(const char* key)
{
    return modLanguages::getCaption(QString::fromLatin1(key));
}

// " > ", the label's caption, then the literal as it stands.
QString part(const char* labelKey, const QString& literal)
{
    return QStringLiteral(" > ") + caption(labelKey) + literal;
}

QString buildRow(const RowSpec& row, const QString& name, int pad)
{
    const auto text = [](const char* literal) { return QString::fromLatin1(literal); };
    switch (row.form) {
    case Form::ChangeName:
        return caption("MSG_FILTER0") + QStringLiteral(" > ") + name;
    case Form::Numbering:
        return caption("MSG_FILTER1") + part("MSG_ADDF1", text(": 1"))
             + part("MSG_ADDF2", QStringLiteral(": ") + QString::number(pad))
             + part("MSG_ADDF3", text(": 1")) + part("MSG_ADDF4", text(": 1"));
    case Form::Clear:
        return caption("MSG_FILTER13");
    case Form::Audio:
        return caption("MSG_FILTER11") + part("MSG_ADDF11", text(": [Artist].[Album].[Track Number].[Title]"))
             + part("MSG_ADDF4", text(": 1"));
    case Form::Photo:
        return caption("MSG_FILTER12") + part("MSG_ADDF11", QStringLiteral(":") + text(row.a))
             + part("MSG_ADDF4", text(row.b));
    case Form::Date:
        return caption("MSG_FILTER6") + part("MSG_ADDF10", text(": 0")) + part("MSG_ADDF4", text(row.a))
             + part("MSG_ADDF11", text(row.b)) + part("MSG_ADDF12", text(row.c));
    }
    return QString();
}

} // namespace

QString presetCaptionKey(int number)
{
    return QStringLiteral("MSG_PRESET%1").arg(number, 2, 10, QLatin1Char('0'));
}

int presetNumber(const QString& text)
{
    for (int number = 1; number <= kPresetCount; ++number)
        if (text.compare(modLanguages::getCaption(presetCaptionKey(number)), Qt::CaseInsensitive) == 0)
            return number;
    return 0;
}

int padWidth(qint64 beforeRows)
{
    return int(QString::number(beforeRows).size());
}

QStringList presetRows(int preset, const QString& name, qint64 beforeRows)
{
    if (preset < 1 || preset > kPresetCount || (preset == 1 && name.isEmpty()))
        return {};
    const int pad = padWidth(beforeRows);
    QStringList rows;
    for (const RowSpec& row : kPresets[size_t(preset - 1)])
        rows.append(buildRow(row, name, pad));
    return rows;
}

} // namespace filters
