#pragma once
// Where the proxy password is kept: in the system keyring under the program's name and the
// key "sProxyPass", while the settings row "sProxyPass" stays empty. Where the keyring cannot
// take it (no session bus, no secret service, or the user cancelled its unlock prompt) it goes
// into that settings row instead, in clear, after the program's folder has been closed to
// everyone but the user (0700) and the settings file made readable by the user alone (0600);
// the caller tells the user so. Nothing here logs or shows the password.
//
// A keyring write may bring up the keyring's unlock prompt, so callers store once per change
// of the password, never per key.

#include <QString>

namespace ProxyPassword {

// The stored password; empty when none is stored. A non-empty settings row wins over the
// keyring: it is there only when the last store could not reach the keyring.
QString read();

enum class Kept {
    InKeyring,
    InSettingsFile, // the keyring refused it: the settings file holds it in clear
    Nowhere,        // neither: the settings file could not be closed to others
};

// Stores the password (the empty text too) in the keyring and empties the settings row; else
// into the settings row once it is protected, and nowhere when that protection failed.
Kept store(const QString& password);

} // namespace ProxyPassword
