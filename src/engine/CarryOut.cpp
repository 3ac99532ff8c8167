#include "engine/CarryOut.h"

#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"

namespace engine {

void carryOutRename(frmMain& window, const PassedItem& item, RunTally& tally)
{
    // Renaming and copying on disk are not built yet: nothing is written, and the item is
    // reported as not written rather than as done.
    window.lstAfter->AddRow(QStringLiteral("Write ") + modLanguages::getCaption(QStringLiteral("MSG_RENAME0"))
                            + QStringLiteral(": ") + item.target.path);
    window.addPictureFail();
    ++tally.errors;
}

} // namespace engine
