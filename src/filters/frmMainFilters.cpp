// The main window's filter list and presets: the filter-type and preset tables, adding,
// editing, moving and deleting filter rows, the Simple/Advanced switch, and the keys and edits
// of the filter controls.

#include "mainwindow/frmMain.h"

#include "app/modUsefulFunctions.h"
#include "dialogs/msgBoxAudio.h"
#include "dialogs/msgBoxDate.h"
#include "dialogs/msgBoxImage.h"
#include "dialogs/msgBoxNumbers.h"
#include "dialogs/msgBoxTextSingle.h"
#include "dialogs/msgboxTextDouble.h"
#include "filters/FilterTypes.h"
#include "filters/Presets.h"
#include "lang/modLanguages.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <optional>

namespace {

constexpr int kFilterTypes = 14;

// The filter-type combo box lists "Clear Name" right after "Change Name".
constexpr int kFilterOrder[kFilterTypes] = {0, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Types without parameters: their row is the caption alone.
bool hasNoParameters(int type)
{
    return type == ftUpperCase || type == ftLowerCase || type == ftTitleCase || type == ftClearName;
}

// One parameter part of a filter row after the caption: bare (the value alone) or labelled (a
// label, ": " and the value). A label is a caption key looked up when the row is built, or,
// for the find/replace parts, a fixed word that no language changes.
struct Part {
    enum Kind { Bare, Lookup, Fixed } kind;
    const char* label;
};

const QList<Part>& partsOf(int type)
{
    static const QList<Part> none;
    static const QList<Part> oneText{{Part::Bare, nullptr}};
    static const QList<Part> numbers{{Part::Lookup, "MSG_ADDF1"}, {Part::Lookup, "MSG_ADDF2"},
                                     {Part::Lookup, "MSG_ADDF3"}, {Part::Lookup, "MSG_ADDF4"}};
    static const QList<Part> replace{{Part::Fixed, "Find"}, {Part::Fixed, "Replace"}};
    static const QList<Part> date{{Part::Lookup, "MSG_ADDF10"}, {Part::Lookup, "MSG_ADDF4"},
                                  {Part::Lookup, "MSG_ADDF11"}, {Part::Lookup, "MSG_ADDF12"}};
    static const QList<Part> tags{{Part::Lookup, "MSG_ADDF11"}, {Part::Lookup, "MSG_ADDF4"}};
    switch (type) {
    case ftChangeName:
    case ftRemoveText:
    case ftAddPrefix:
    case ftAddSuffix:
    case ftChangeExtension:
        return oneText;
    case ftAddNumbers:
        return numbers;
    case ftReplaceText:
        return replace;
    case ftAddDate:
        return date;
    case ftAudioTags:
    case ftPhotoTags:
        return tags;
    default:
        return none;
    }
}

QString labelled(const char* key)
{
    return modLanguages::getCaption(QString::fromLatin1(key)) + QLatin1Char(':');
}

// The label above the one-text dialog's field, by type.
QString oneTextLabel(int type)
{
    switch (type) {
    case ftRemoveText:
        return labelled("MSG_ADDF7");
    case ftAddPrefix:
        return labelled("MSG_ADDF8");
    case ftAddSuffix:
        return labelled("MSG_ADDF9");
    case ftChangeExtension:
        return labelled("MSG_ADDF13");
    default:
        return labelled("MSG_ADDF0");
    }
}

// Runs the type's filter dialog titled `title`, started from `values`, the parameter values in
// the row's own order. The dialog answers in that order too; an empty answer is a cancel.
QStringList runFilterDialog(int type, const QString& title, const QStringList& values)
{
    using modUsefulFunctions::cInt;
    switch (type) {
    case ftAddNumbers: // the dialog takes the pad before the start
        return msgBoxNumbers::instance()->RunDialog(title, values[1], values[0], values[2], cInt(values[3]));
    case ftReplaceText:
        return msgboxTextDouble::instance()->RunDialog(labelled("MSG_ADDF5"), labelled("MSG_ADDF6"), title,
                                                       values[0], values[1]);
    case ftAddDate:
        return msgBoxDate::instance()->RunDialog(title, cInt(values[0]), cInt(values[1]), values[2], values[3]);
    case ftAudioTags:
        return msgBoxAudio::instance()->RunDialog(title, values[0], cInt(values[1]));
    case ftPhotoTags:
        return msgBoxImage::instance()->RunDialog(title, values[0], cInt(values[1]));
    default:
        return msgBoxTextSingle::instance()->RunDialog(oneTextLabel(type), title, values[0]);
    }
}

// The values a newly added filter's dialog starts from, in row order.
QStringList defaultValues(int type, int beforeRows)
{
    switch (type) {
    case ftAddNumbers: {
        // The pad offered grows with the list, so that every number of it fits.
        const QString pad = beforeRows < 1000     ? QStringLiteral("3")
                            : beforeRows < 10000  ? QStringLiteral("4")
                            : beforeRows < 100000 ? QStringLiteral("5")
                                                  : QStringLiteral("10");
        return {QStringLiteral("1"), pad, QStringLiteral("1"), QStringLiteral("1")};
    }
    case ftReplaceText:
        return {QString(), QString()};
    case ftAddDate:
        return {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("YYYY-MM-DD"), QString()};
    case ftAudioTags:
    case ftPhotoTags:
        return {QString(), QStringLiteral("1")};
    default:
        return {QString()};
    }
}

// The values an edit starts from, read out of the row's parts: a bare part trimmed, a labelled
// part as the text between its first ":" and the next one, trimmed. A row with fewer parts than
// its type reads, or a labelled part without ":", cannot fill the dialog: nothing comes back.
std::optional<QStringList> valuesOfRow(int type, const QStringList& parts)
{
    const QList<Part>& layout = partsOf(type);
    if (parts.size() < layout.size() + 1)
        return std::nullopt;
    QStringList values;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        const QString& part = parts[i + 1];
        if (layout[i].kind == Part::Bare) {
            values.append(part.trimmed());
        } else {
            if (!part.contains(QLatin1Char(':')))
                return std::nullopt;
            values.append(part.section(QLatin1Char(':'), 1, 1).trimmed());
        }
    }
    return values;
}

// The row for `caption` and the dialog's answer, or nothing when the answer holds fewer values
// than the type's parts (a cancelled dialog). Values go in as they came, not trimmed; a new
// extension loses one leading ".".
std::optional<QString> buildRow(int type, const QString& caption, const QStringList& answer)
{
    const QList<Part>& layout = partsOf(type);
    if (answer.size() < layout.size())
        return std::nullopt;
    QString row = caption;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        QString value = answer[i];
        if (type == ftChangeExtension && value.startsWith(QLatin1Char('.')))
            value.remove(0, 1);
        row += QStringLiteral(" > ");
        if (layout[i].kind == Part::Lookup)
            row += modLanguages::getCaption(QString::fromLatin1(layout[i].label)) + QStringLiteral(": ");
        else if (layout[i].kind == Part::Fixed)
            row += QLatin1String(layout[i].label) + QStringLiteral(": ");
        row += value;
    }
    return row;
}

QString prompt()
{
    return modLanguages::getCaption(QStringLiteral("MSG_FILTER_TEXT")) + QStringLiteral("...");
}

QStringList presetCaptions()
{
    QStringList out;
    for (int i = 1; i <= filters::kPresetCount; ++i)
        out.append(modLanguages::getCaption(filters::presetCaptionKey(i)));
    return out;
}

void fillCombo(QComboBox* combo, const QStringList& captions)
{
    combo->clear();
    for (const QString& caption : captions)
        if (!caption.isEmpty())
            combo->addItem(caption);
    combo->setEditText(prompt());
}

QStringList rowsOf(const platform::ListControl* list)
{
    QStringList rows;
    for (int i = 0; i < list->ListCount(); ++i)
        rows.append(list->List(i));
    return rows;
}

void setRows(platform::ListControl* list, const QStringList& rows)
{
    list->DeleteAllRows();
    for (const QString& row : rows)
        list->AddRow(row);
}

// Moves the selected rows of a list one place, as blocks, keeping their selection.
void moveSelectedRows(platform::ListControl* list, bool up)
{
    QStringList flagged;
    for (int i = 0; i < list->ListCount(); ++i)
        flagged.append(list->List(i) + (list->Selected(i) ? QStringLiteral("|||1") : QStringLiteral("|||0")));
    const QStringList moved = modUsefulFunctions::moveArrayItems(flagged, up);
    if (moved == flagged)
        return;
    list->DeleteAllRows();
    for (const QString& row : moved) {
        const qsizetype at = row.lastIndexOf(QLatin1String("|||"));
        list->AddRow(at < 0 ? row : row.left(at));
        list->setSelected(list->LastIndex(), at >= 0 && row.mid(at + 3) == QLatin1String("1"));
    }
}

} // namespace

void frmMain::LoadFilters()
{
    using modLanguages::getCaption;
    aFilters.clear();
    aIndex.clear();
    for (int type : kFilterOrder) {
        aFilters.append(getCaption(QStringLiteral("MSG_FILTER%1").arg(type)));
        aIndex.push_back(type);
    }
    lstFilters->DeleteAllRows();
    fillCombo(cmbFilters, aFilters);
    aPresets = presetCaptions();
    lstFilters->DeleteAllRows();
    fillCombo(cmbPresets, aPresets);
}

void frmMain::addPresets()
{
    aIndex.resize(kFilterTypes);
    aPresets = presetCaptions();
    lstFilters->DeleteAllRows();
    fillCombo(cmbPresets, aPresets);
}

qint32 frmMain::getFilterIndex(const QString& caption) const
{
    const qsizetype n = std::min<qsizetype>(aFilters.size(), qsizetype(aIndex.size()));
    for (qsizetype i = 0; i < n; ++i)
        if (aFilters[i].compare(caption, Qt::CaseInsensitive) == 0)
            return aIndex[size_t(i)];
    return -1;
}

void frmMain::checkSimple()
{
    // A text that names no preset leaves the rows as they are: until a preset is chosen, the
    // Advanced rows stay in force on the Simple tab too. A chosen preset is built afresh from
    // an empty list, with the Before list's row count of this moment.
    mNameAtLastCheck = txtNameSimple->text();
    if (bSimple) {
        if (const int preset = filters::presetNumber(cmbPresets->currentText()))
            setRows(lstFilters, filters::presetRows(preset, txtNameSimple->text(), lstBefore->ListCount()));
    }
    checkToolbar();
}

void frmMain::addFilter()
{
    const QString chooser = cmbFilters->currentText();
    const int type = getFilterIndex(chooser);
    if (type < 0) {
        lstFilters->setFocus();
    } else if (hasNoParameters(type)) {
        lstFilters->AddRow(chooser);
    } else {
        const QStringList answer = runFilterDialog(type, chooser, defaultValues(type, lstBefore->ListCount()));
        if (const std::optional<QString> row = buildRow(type, chooser, answer))
            lstFilters->AddRow(*row);
    }
    setFilterButtons();
    checkToolbar();
}

void frmMain::editFilter(int row)
{
    const QStringList parts = lstFilters->List(row).split(QStringLiteral(" > "));
    const QString& caption = parts[0];
    const int type = getFilterIndex(caption);
    if (type >= 0 && !hasNoParameters(type)) {
        if (const std::optional<QStringList> values = valuesOfRow(type, parts)) {
            const QStringList answer = runFilterDialog(type, caption, *values);
            // The dialog is modal, yet the row is looked for again: it is written back only
            // while it still stands at its place.
            if (const std::optional<QString> rebuilt = buildRow(type, caption, answer))
                if (row < lstFilters->ListCount())
                    lstFilters->setCell(row, 0, *rebuilt);
        }
    }
    setFilterButtons();
    checkToolbar();
}

void frmMain::setFilterButtons()
{
    const bool any = lstFilters->ListCount() > 0;
    cmdSave->setEnabled(any);
    cmdClear->setEnabled(any);
}

void frmMain::MoveUp1()
{
    moveSelectedRows(lstFilters, true);
    checkToolbar();
}

void frmMain::MoveDown1()
{
    moveSelectedRows(lstFilters, false);
    checkToolbar();
}

void frmMain::DelSelected1()
{
    for (int i = lstFilters->ListCount() - 1; i >= 0; --i)
        if (lstFilters->Selected(i))
            lstFilters->RemoveRow(i);
    if (lstFilters->ListCount() == 0) {
        cmdSave->setEnabled(false);
        cmdClear->setEnabled(false);
    }
    checkToolbar();
    cmdEdit->setEnabled(false);
}

void frmMain::TabPanel1_Change()
{
    if (TabPanel1->currentIndex() == 0) {
        bSimple = true;
        aSavedFilters = rowsOf(lstFilters);
        checkSimple();
    } else {
        bSimple = false;
        setRows(lstFilters, aSavedFilters);
    }
    checkToolbar();
}

bool frmMain::cmbFilters_KeyDown(int key)
{
    if (key == Qt::Key_Return)
        addFilter();
    return false;
}

void frmMain::cmdAddFilter_Action()
{
    addFilter();
    checkToolbar();
}

void frmMain::cmdEdit_Action()
{
    const int row = lstFilters->ListIndex();
    if (row >= 0)
        editFilter(row);
}

void frmMain::cmdClear_Action()
{
    if (platform::askOkCancel(modLanguages::getCaption(QStringLiteral("MSG_DELETEFILTERS"))) == platform::Answer::Ok) {
        lstFilters->DeleteAllRows();
        cmdClear->setEnabled(false);
        cmdSave->setEnabled(false);
    }
    checkToolbar();
}

bool frmMain::lstFilters_CellClick(int, int)
{
    cmdEdit->setEnabled(true);
    return false;
}

void frmMain::txtNameSimple_TextEdited()
{
    // The rows follow the name the field shows, at the edit itself (a key going down, a paste, a
    // cut, an undo, the field's context menu), not when a key comes up: a Rename asked for while
    // the last letter is still held acts on the name with that letter. Keys that edit nothing
    // (Return, the R of Ctrl+R, an arrow, a modifier) never come here. An edit that leaves the
    // name as the rows were last built from (a letter typed over itself) rebuilds nothing: it
    // would start a test run over the rows of a Rename just done. The names compare exactly, as
    // the rows take them: a trailing blank or another letter case makes another name.
    if (txtNameSimple->text() != mNameAtLastCheck)
        checkSimple();
}

bool frmMain::txtNameSimple_KeyDown(int key)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && cmdTest->isEnabled())
        Test();
    return false;
}

void frmMain::cmdUp1_Action()
{
    MoveUp1();
}

void frmMain::cmdDown1_Action()
{
    MoveDown1();
}

void frmMain::cmdDelFilter_Action()
{
    DelSelected1();
}

void frmMain::cmbPresets_Change()
{
    // Only preset 01 takes a name; another choice empties the field, so coming back to preset
    // 01 starts from an empty name.
    const bool changeName = filters::presetNumber(cmbPresets->currentText()) == 1;
    if (!changeName)
        txtNameSimple->clear();
    txtNameSimple->setEnabled(changeName);
    checkSimple();
}

namespace {

// The filter list's context menu: the three row commands of the picture buttons beside it. The
// chosen item is known by its name, not by its text, so two equal or empty captions of a
// language can never run the wrong command.
struct FilterCommand {
    const char* name;
    const char* captionKey;
    void (frmMain::*run)();
};

const FilterCommand kFilterCommands[] = {
    {"ctxFilterUp", "MSG_MOVEUP", &frmMain::MoveUp1},
    {"ctxFilterDown", "MSG_MOVEDOWN", &frmMain::MoveDown1},
    {"ctxFilterRemove", "MSG_REMOVESELECTED", &frmMain::DelSelected1},
};

} // namespace

bool frmMain::lstFilters_ConstructContextualMenu(QMenu& base, int, int)
{
    for (const FilterCommand& command : kFilterCommands) {
        auto* item = new QAction(modLanguages::getCaption(QString::fromLatin1(command.captionKey)), &base);
        item->setObjectName(QString::fromLatin1(command.name));
        base.addAction(item);
    }
    return false;
}

bool frmMain::lstFilters_ContextualMenuAction(QAction& item)
{
    for (const FilterCommand& command : kFilterCommands) {
        if (item.objectName() == QLatin1String(command.name)) {
            (this->*command.run)();
            break;
        }
    }
    return false;
}
