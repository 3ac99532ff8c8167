#pragma once
// The system keyring (the desktop's secret service, through QtKeychain), for secrets the
// program must not keep in its settings file. Calls wait for the keyring's answer in a local
// event loop that takes no user input. The keyring's own plain-file fallback is never used:
// where no keyring can be reached the caller is told, and decides.
//
// Tests put a keyring of their own in place (setKeyring), as with the interaction seam.

#include <QString>

namespace platform {

enum class KeyringResult {
    Done,        // written, or read and found
    NotFound,    // the keyring answered, and holds no such entry
    Unavailable, // no keyring could be reached, or it refused
};

class Keyring {
public:
    virtual ~Keyring() = default;
    virtual KeyringResult read(const QString& service, const QString& key, QString* secret) = 0;
    virtual KeyringResult write(const QString& service, const QString& key, const QString& secret) = 0;
};

// The keyring in force: the system's, unless a test installed its own. Not owned.
Keyring& keyring();
// Installs a keyring; nullptr puts the system's back.
void setKeyring(Keyring* replacement);

} // namespace platform
