#pragma once
// Where the proxy password is kept: in the system keyring under the program's name and the
// key "sProxyPass", while the settings row "sProxyPass" stays empty. Where no keyring can be
// reached (no session bus, no secret service) it goes into that settings row instead, after
// the program's folder has been closed to everyone but the user (0700) and the settings file
// made readable by the user alone (0600). Nothing here logs or shows the password.

#include <QString>

namespace ProxyPassword {

// The stored password; empty when none is stored. A non-empty settings row wins over the
// keyring: it is there only when the last store could not reach the keyring.
QString read();

// Stores the password (the empty text too) in the keyring and empties the settings row; else
// into the settings row once it is protected, and nowhere when that protection failed.
void store(const QString& password);

} // namespace ProxyPassword
