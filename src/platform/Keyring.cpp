/*
 * Runs QtKeychain jobs to their end on the calling thread and turns each job's error into a
 * KeyringResult; keyring() returns the installed replacement, or else one static system keyring.
 */
#include "platform/Keyring.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

#include <memory>

namespace platform {
namespace {

// Runs a keyring job to its end. Without a session bus the job ends at once with an error.
void runJob(QKeychain::Job& job)
{
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    // A job that finished inside start() has already called quit(), which an exec() begun
    // afterwards would not see; the flag keeps the loop from waiting forever.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

class SystemKeyring final : public Keyring {
public:
    KeyringResult read(const QString& service, const QString& key, QString* secret) override
    {
        QKeychain::ReadPasswordJob job(service);
        job.setKey(key);
        runJob(job);
        switch (job.error()) {
        case QKeychain::NoError:
            if (secret)
                *secret = job.textData();
            return KeyringResult::Done;
        case QKeychain::EntryNotFound:
            return KeyringResult::NotFound;
        // Any other error, including an unreachable keyring, counts as Unavailable.
        default:
            return KeyringResult::Unavailable;
        }
    }

    KeyringResult write(const QString& service, const QString& key, const QString& secret) override
    {
        QKeychain::WritePasswordJob job(service);
        job.setKey(key);
        job.setTextData(secret);
        runJob(job);
        return job.error() == QKeychain::NoError ? KeyringResult::Done : KeyringResult::Unavailable;
    }
};

Keyring* installed = nullptr;

} // namespace

Keyring& keyring()
{
    static SystemKeyring system;
    return installed ? *installed : system;
}

void setKeyring(Keyring* replacement)
{
    installed = replacement;
}

} // namespace platform
