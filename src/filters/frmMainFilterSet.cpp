// The Advanced tab's "Save Actions" and "Load Actions": a filter-set file written from and
// read into the main window.
//
// Saving takes the filter rows, the Before list's paths, the last folder and the Simple tab's
// output options (the Advanced tab's boxes mirror into them), and changes nothing in the
// window. Loading replaces the filter list, the Before list and the Advanced tab's options;
// the Advanced boxes' change handlers carry the options over to the Simple tab's; paths that
// the file holds in bytes that are not text are left out, and a message says how many. Loading
// shifts the Before list's rows, so it waits for no renaming run: it is refused while one is
// under way, and a preview run is stopped first. The status line's summary goes with the lists
// it told of, and loading ends with the enabling rule, as every other change of the lists does.

#include "mainwindow/frmMain.h"

#include "filters/FilterSetFile.h"
#include "lang/modLanguages.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Fixed English messages, like the write-permission message.
const char* const kPathsLeftOutMessage = "Some items were not saved: their paths contain a line break.";
const char* const kRowsLeftOutMessage = "Some actions were not saved: they contain a line break.";
const char* const kUnreadableMessage = "The file could not be read. Nothing was loaded.";

QStringList cellsOf(const platform::ListControl& list)
{
    QStringList cells;
    for (int i = 0; i < list.ListCount(); ++i)
        cells.append(list.List(i));
    return cells;
}

bool anyLeftOut(const QStringList& texts)
{
    return std::any_of(texts.begin(), texts.end(), [](const QString& t) { return !filters::fitsOneLine(t); });
}

// "Save Actions" and "Clear Actions" follow the filter list's row count; "Edit Action" waits
// for the next click on a row.
void followFilterRowCount(frmMain& window)
{
    window.setFilterButtons();
    window.cmdEdit->setEnabled(false);
}

} // namespace

void frmMain::cmdSave_Action()
{
    platform::SaveRequest request;
    request.suggestedName = QStringLiteral("MyRenameFilters.act");
    request.nameFilters = QStringList{QStringLiteral("Actions (*)")};
    const QString path = platform::interaction().saveFile(request);
    if (path.isEmpty())
        return;

    filters::FilterSet set;
    set.rows = cellsOf(*lstFilters);
    set.files = cellsOf(*lstBefore);
    if (!lastFolder.isEmpty())
        set.lastFolder = lastFolder;
    set.deleteOriginals = chkDelete->isChecked();
    set.originalLocation = chkSaveFiles->isChecked();
    set.newFolder = txtSaveAs->text();
    if (!filters::saveFilterSetFile(path, filters::writeFilterSet(set))) {
        platform::messageBox(QString::fromLatin1(filters::kWritePermissionMessage));
        return;
    }
    // What could not stand on one line was left out of the file: say so, so nobody relies on
    // a file that lacks it.
    if (anyLeftOut(set.files) || !filters::fitsOneLine(lastFolder) || !filters::fitsOneLine(*set.newFolder))
        platform::messageBox(QString::fromLatin1(kPathsLeftOutMessage));
    if (anyLeftOut(set.rows))
        platform::messageBox(QString::fromLatin1(kRowsLeftOutMessage));
}

void frmMain::cmdLoad_Action()
{
    if (renamingRunUnderWay()) {
        QApplication::beep();
        return;
    }
    platform::OpenRequest request;
    request.multiple = false;
    const QStringList chosen = platform::interaction().openItems(request);
    if (!chosen.isEmpty()) {
        // The file is read before anything is reset: a file that cannot be read leaves the
        // lists and options as they were, and a preview under way goes on.
        const std::optional<QByteArray> bytes = filters::readFilterSetFile(chosen.constFirst());
        if (!bytes) {
            platform::messageBox(QString::fromLatin1(kUnreadableMessage));
        } else {
            // A run may have started while the dialog was open.
            if (startListsAfresh())
                applyFilterSet(filters::parseFilterSet(*bytes));
            return;
        }
    }
    followFilterRowCount(*this);
}

void frmMain::applyFilterSet(const filters::FilterSet& set)
{
    // Everything the set may hold starts from nothing; the last folder and the save folder
    // keep their values unless the set names them.
    chkDelete1->setChecked(false);
    chkSaveFiles1->setChecked(false);
    {
        // A selection lost with the old rows is no reason for the enabling rule: loading runs
        // none of its own.
        const QSignalBlocker noChangeEvents(lstBefore);
        lstBefore->DeleteAllRows();
    }
    lstFilters->DeleteAllRows();

    for (const QString& row : set.rows)
        lstFilters->AddRow(row);
    // Rows carry the path only: no dates, no picture, no duplicate or existence check.
    lstBefore->reserveRows(int(set.files.size()));
    for (const QString& path : set.files)
        lstBefore->AddRow(path);
    if (set.lastFolder)
        lastFolder = QDir::isAbsolutePath(*set.lastFolder) ? QDir::cleanPath(*set.lastFolder) : QString();
    chkDelete1->setChecked(set.deleteOriginals);
    chkSaveFiles1->setChecked(set.originalLocation);
    if (set.newFolder) {
        // Files go only into a folder that is really there; the field's prompt, a relative
        // path or a folder that is gone choose none.
        const QFileInfo folder(*set.newFolder);
        fSaveAs = QDir::isAbsolutePath(*set.newFolder) && folder.isDir() ? folder.absoluteFilePath() : QString();
    }
    // Both fields show the folder now in force, so saving the set again keeps it.
    showSaveFolder();

    followFilterRowCount(*this);
    // Paths the file holds but the list could not take faithfully: say how many, so nobody
    // takes the loaded list for the whole job.
    if (set.leftOut > 0)
        platform::messageBox(modLanguages::getCaption(QStringLiteral("MSG_PATHSLEFTOUT")) + QStringLiteral(": ")
                             + QString::number(set.leftOut));
    // Test follows the loaded lists, and with automatic testing a test of them starts.
    checkToolbar();
}
