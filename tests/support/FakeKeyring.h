#pragma once
// A keyring for tests, installed for the object's lifetime: either one that holds entries in
// memory, or one that cannot be reached (as without a session bus). Tests never touch the
// keyring of the user who runs them.

#include "platform/Keyring.h"

#include <QHash>

class FakeKeyring final : public platform::Keyring {
public:
    explicit FakeKeyring(bool reachable) : reachable_(reachable) { platform::setKeyring(this); }
    ~FakeKeyring() override { platform::setKeyring(nullptr); }

    QHash<QString, QString> entries; // service + "/" + key -> secret
    int writes = 0;                  // every write asked for, taken or not

    platform::KeyringResult read(const QString& service, const QString& key, QString* secret) override
    {
        if (!reachable_)
            return platform::KeyringResult::Unavailable;
        const auto it = entries.constFind(service + QLatin1Char('/') + key);
        if (it == entries.cend())
            return platform::KeyringResult::NotFound;
        *secret = *it;
        return platform::KeyringResult::Done;
    }

    platform::KeyringResult write(const QString& service, const QString& key, const QString& secret) override
    {
        ++writes;
        if (!reachable_)
            return platform::KeyringResult::Unavailable;
        entries.insert(service + QLatin1Char('/') + key, secret);
        return platform::KeyringResult::Done;
    }

private:
    bool reachable_;
};
