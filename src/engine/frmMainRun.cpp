// The main window's run control: Test and Rename requests, starting or cancelling the rename
// thread, the Test item's caption and the large-collection check.

#include "mainwindow/frmMain.h"

#include "app/Toolbar1.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"
#include "platform/Interaction.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

bool settingEquals(const char* name, const char* fallback, const char* value)
{
    return modVantrel::getPrefsData(QString::fromLatin1(name), QString::fromLatin1(fallback))
               .compare(QLatin1String(value), Qt::CaseInsensitive) == 0;
}

} // namespace

void frmMain::Test()
{
    QAction* item = toolItem(6);
    if (item && item->isEnabled())
        doRename(false);
}

void frmMain::Rename()
{
    QAction* item = toolItem(7);
    if (item && item->isEnabled())
        doRename(true);
}

void frmMain::doRename(bool rename)
{
    if (thrRename->State() != platform::ThreadState::Running) {
        mRename = rename;
        thrRename->Run();
        return;
    }
    if (!bCancelPushed)
        return;
    bCancelPushed = false;
    if (platform::askOkCancel(modLanguages::getCaption(QStringLiteral("MSG_CANCEL"))) != platform::Answer::Ok)
        return;
    thrRename->Kill();
    txtStatus->setText(modLanguages::getCaption(QStringLiteral("MSG_CANCELED")));
    ProgressBar1->setValue(ProgressBar1->maximum());
    if (mRename) {
        if (QAction* item = toolItem(7))
            item->setText(modLanguages::getCaption(QStringLiteral("MSG_RENAME")));
        tbMain->repaint();
    }
}

void frmMain::changeTestButton()
{
    if (QAction* item = toolItem(6))
        item->setText(modLanguages::getCaption(bAutoTest ? QStringLiteral("MSG_AUTO1")
                                                         : QStringLiteral("MSG_AUTO2")));
}

void frmMain::checkFileCount()
{
    if (lstBefore->ListCount() <= iWarn)
        return;
    if (settingEquals("AutoTestAutoOff", "False", "True")) {
        if (bAutoTest) {
            modVantrel::savePrefsData(QStringLiteral("AutoTest"), QStringLiteral("False"));
            bAutoTest = false;
            changeTestButton();
        }
        return;
    }
    if (settingEquals("WarnedOnce", "False", "False") && settingEquals("AutoTest", "True", "True")) {
        if (platform::askOkCancel(modLanguages::getCaption(QStringLiteral("MSG_WARN"))) == platform::Answer::Ok) {
            modVantrel::savePrefsData(QStringLiteral("AutoTestAutoOff"), QStringLiteral("True"));
            modVantrel::savePrefsData(QStringLiteral("AutoTest"), QStringLiteral("False"));
            bAutoTest = false;
            changeTestButton();
        }
        modVantrel::savePrefsData(QStringLiteral("WarnedOnce"), QStringLiteral("True"));
    }
}

void frmMain::cmdTest_Action()
{
    Test();
}

void frmMain::cmdRename_Action()
{
    Rename();
}

bool frmMain::_mnuTest_Action()
{
    Test();
    return true;
}

bool frmMain::_mnuRename_Action()
{
    Rename();
    return true;
}

void frmMain::thrRename_Run()
{
    // The run's frame: mode, captions, progress, one result row per item and the enabling of
    // Rename at its end. Applying the filters and carrying the results out on disk come with
    // the rename engine itself; until then each item's proposed name is its current one and
    // a rename run writes nothing.
    using modLanguages::getCaption;
    const bool renaming = mRename;
    bCancelPushed = false;
    if (renaming)
        if (QAction* item = toolItem(7))
            item->setText(getCaption(QStringLiteral("MSG_STOP")));
    lstAfter->DeleteAllRows();
    ProgressBar1->setMaximum(lstBefore->ListCount());
    ProgressBar1->setValue(0);
    for (int row = 0; row < lstBefore->ListCount(); ++row) {
        const QFileInfo item(lstBefore->List(row));
        lstAfter->AddRow(chkSaveFiles->isChecked() ? item.fileName() : item.absoluteFilePath());
        addPictureSuccess();
        ProgressBar1->setValue(row + 1);
        platform::YieldToNextThread();
    }
    const bool enableRename = !renaming;
    if (QAction* item = toolItem(7)) {
        item->setEnabled(enableRename);
        if (renaming)
            item->setText(getCaption(QStringLiteral("MSG_RENAME")));
    }
    cmdRename->setEnabled(enableRename);
}
