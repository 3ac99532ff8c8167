#pragma once
// A benchmark's own data folder: settings and language files go to a temporary folder, never
// the user's, and the window opens offscreen where no display is set. Make one before the
// QApplication; startServices then readies what the main window needs.

#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "lang/modLanguages.h"

#include <QTemporaryDir>
#include <QtGlobal>

namespace bench {

class PrivateData {
public:
    PrivateData()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_DATA_HOME", home_.path().toUtf8());
        qputenv("HOME", home_.path().toUtf8());
    }
    QString filePath(const QString& name) const { return home_.filePath(name); }

private:
    QTemporaryDir home_;
};

// Branding values, the default messages and a new settings store.
inline void startServices()
{
    modDoOrvask::doOrvask();
    modLanguages::setMessages();
    modVantrel::setDBPaths();
    modVantrel::createDatabase();
}

} // namespace bench
