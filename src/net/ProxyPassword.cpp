#include "net/ProxyPassword.h"

#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"
#include "platform/Keyring.h"

#include <QFile>

namespace ProxyPassword {
namespace {

const QString kKey = QStringLiteral("sProxyPass");

// The settings file may hold the password from now on: only the user may enter its folder and
// read it. SQLite gives its journal the file's own permissions. False when either change failed.
bool protectSettingsFile()
{
    if (modVantrel::DBPrefs.isEmpty() || !QFile::exists(modVantrel::DBPrefs))
        return false;
    return QFile::setPermissions(modUsefulFunctions::getProgramFolder(),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        && QFile::setPermissions(modVantrel::DBPrefs, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

QString read()
{
    const QString row = modVantrel::getPrefsData(kKey, QString());
    if (!row.isEmpty())
        return row;
    QString secret;
    if (platform::keyring().read(modOrvask::rbProgName, kKey, &secret) == platform::KeyringResult::Done)
        return secret;
    return {};
}

Kept store(const QString& password)
{
    if (platform::keyring().write(modOrvask::rbProgName, kKey, password) == platform::KeyringResult::Done) {
        modVantrel::savePrefsData(kKey, QString());
        return Kept::InKeyring;
    }
    // A file that could not be closed to others gets no password at all.
    if (!protectSettingsFile())
        return Kept::Nowhere;
    modVantrel::savePrefsData(kKey, password);
    return Kept::InSettingsFile;
}

} // namespace ProxyPassword
