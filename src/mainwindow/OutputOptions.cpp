// The output options: "Original location", "Delete originals" and the save folder, shown on
// both tabs. The rename run reads only the Simple tab's two boxes and fSaveAs, so each box
// copies its value to its twin; a box raises its handler only when its value really changes,
// so the copy back stops the chain after one round.
//
// The save-folder fields only show fSaveAs, both the same: they take no keys, and being
// read-only they take no paste and no dropped text either (the filter-set file saves the
// Simple field's text).

#include "mainwindow/frmMain.h"

#include "lang/modLanguages.h"
#include "mainwindow/FileRow.h"
#include "platform/Interaction.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

void frmMain::chkSaveFiles_Action()
{
    const bool originalLocation = chkSaveFiles->isChecked();
    chkSaveFiles1->setChecked(originalLocation);
    for (QWidget* control : {static_cast<QWidget*>(txtSaveAs), static_cast<QWidget*>(txtSaveAs1),
                             static_cast<QWidget*>(cmdBrowse), static_cast<QWidget*>(cmdBrowse1)})
        control->setEnabled(!originalLocation);
    checkToolbar();
}

void frmMain::chkSaveFiles1_Action()
{
    chkSaveFiles->setChecked(chkSaveFiles1->isChecked());
}

void frmMain::chkDelete_Action()
{
    chkDelete1->setChecked(chkDelete->isChecked());
    // The rows shown previewed the other choice, which Rename no longer acts on: they go, with
    // their summary and bar, as they go when the name field is emptied, in either testing mode.
    // No test starts here.
    dropPreview();
}

void frmMain::chkDelete1_Action()
{
    chkDelete->setChecked(chkDelete1->isChecked());
}

void frmMain::showSaveFolder()
{
    // The Advanced field's cue, shown while it is empty, is a hint and never a value: it
    // follows the language and is never saved with a filter set.
    txtSaveAs1->setPlaceholderText(modLanguages::getCaption(QStringLiteral("MSG_BROWSEFOLDER")));
    if (!fSaveAs.isEmpty()) {
        txtSaveAs->setText(fSaveAs);
        txtSaveAs1->setText(fSaveAs);
        return;
    }
    // With no folder the Simple field shows its prompt, which a saved filter set carries as
    // its "NEWFOLDER=" value. The Advanced field stays empty: a prompt as its text would read
    // as a folder.
    txtSaveAs->setText(modLanguages::getCaption(QStringLiteral("MSG_BROWSEFOLDER")));
    txtSaveAs1->setText(QString());
}

void frmMain::browseForSaveFolder()
{
    // No title, prompt or start folder: the dialog does not start in lastFolder.
    const QString chosen = platform::interaction().selectFolder(platform::FolderRequest());
    // A cancelled dialog forgets the folder chosen before. So does a folder whose name came
    // through as text that may stand for another folder (a name that is not valid UTF-8):
    // copies must never land in a folder the user did not choose.
    fSaveAs = chosen.isEmpty() || !filerow::pathIsFaithful(chosen) ? QString()
                                                                     : QFileInfo(chosen).absoluteFilePath();
    txtSaveAs->setText(fSaveAs);
    txtSaveAs1->setText(txtSaveAs->text());
    checkToolbar();
}

void frmMain::cmdBrowse_Action()
{
    browseForSaveFolder();
}

void frmMain::cmdBrowse1_Action()
{
    browseForSaveFolder();
}

bool frmMain::txtSaveAs_KeyDown(int)
{
    return true;
}

bool frmMain::txtSaveAs1_KeyDown(int)
{
    return true;
}
