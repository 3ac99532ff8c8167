// The main window's filter list and presets: the filter-type and preset tables, adding,
// editing, moving and deleting filter rows, the Simple/Advanced switch and the keys of the
// filter controls.

#include "mainwindow/frmMain.h"

#include "app/modUsefulFunctions.h"
#include "filters/Presets.h"
#include "lang/modLanguages.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

constexpr int kFilterTypes = 14;

// The filter-type combo box lists "Clear Name" right after "Change Name".
constexpr int kFilterOrder[kFilterTypes] = {0, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Types without parameters: their row is the caption alone.
bool hasNoParameters(int type)
{
    return type == 8 || type == 9 || type == 10 || type == 13;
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
    if (type < 0)
        lstFilters->setFocus();
    else if (hasNoParameters(type))
        lstFilters->AddRow(chooser);
    // The types with parameters are added through their filter dialogs, which come with the
    // filter dialogs themselves; until then nothing is appended for them.
    const bool any = lstFilters->ListCount() > 0;
    cmdSave->setEnabled(any);
    cmdClear->setEnabled(any);
    checkToolbar();
}

void frmMain::editFilter(int row)
{
    // Editing a row opens the filter dialog of its type; without the dialogs the row stays.
    Q_UNUSED(row);
    checkToolbar();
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
    checkToolbar();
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

void frmMain::txtNameSimple_KeyUp(int key)
{
    // Return and Enter start a test run on their way down; rebuilding the rows on their way up
    // would start a second one.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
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
