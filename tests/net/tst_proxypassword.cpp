// Where the proxy password is kept: in the keyring with the settings row left empty; without a
// keyring in the settings row, with the folder and the file closed to others; and never in a
// plain file of the keyring library's own.

#include "TestFolders.h"
#include "FakeKeyring.h"
#include "app/modDoOrvask.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"
#include "net/ProxyPassword.h"
#include "platform/Keyring.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

namespace {

const QString kPassword = QStringLiteral("Zq7-proxy-secret");

QString row()
{
    return modVantrel::getPrefsData(QStringLiteral("sProxyPass"), QStringLiteral("(none)"));
}

int mode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_mode & 07777;
}

// Every file under the folders that holds the text.
QStringList filesHolding(const QStringList& folders, const QByteArray& text)
{
    QStringList found;
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                found << path;
        }
    }
    return found;
}

} // namespace

class ProxyPasswordTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> data;

private slots:
    void initTestCase() { modDoOrvask::doOrvask(); }

    void init()
    {
        data = testsupport::newSettingsStore();
    }

    void keyringKeepsItAndTheRowStaysEmpty()
    {
        FakeKeyring keyring(true);
        modVantrel::savePrefsData(QStringLiteral("sProxyPass"), QStringLiteral("from an older store"));
        ProxyPassword::store(kPassword);
        QCOMPARE(keyring.entries.value(QStringLiteral("Quendrel/sProxyPass")), kPassword);
        QCOMPARE(row(), QString());
        QCOMPARE(ProxyPassword::read(), kPassword);
        QVERIFY(filesHolding({data->path()}, kPassword.toUtf8()).isEmpty());
    }

    void withoutKeyringTheRowIsClosedToOthers()
    {
        FakeKeyring keyring(false);
        ProxyPassword::store(kPassword);
        QCOMPARE(row(), kPassword);
        QCOMPARE(ProxyPassword::read(), kPassword);
        QCOMPARE(mode(modUsefulFunctions::getProgramFolder()), 0700);
        QCOMPARE(mode(modVantrel::DBPrefs), 0600);
    }

    void aFallenBackStoreWinsOverAnOlderKeyringEntry()
    {
        FakeKeyring keyring(false);
        ProxyPassword::store(QStringLiteral("newer"));
        FakeKeyring reachable(true);
        reachable.entries.insert(QStringLiteral("Quendrel/sProxyPass"), QStringLiteral("older"));
        QCOMPARE(ProxyPassword::read(), QStringLiteral("newer"));
    }

    void nothingStoredReadsEmpty()
    {
        FakeKeyring keyring(true);
        QCOMPARE(ProxyPassword::read(), QString());
    }

    // Without a session bus the system keyring answers at once that it cannot be reached, and
    // the password lands in the settings row alone: no plain file of the keyring library's.
    void systemKeyringWithoutSessionBus()
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QElapsedTimer timer;
        timer.start();
        QString secret;
        QCOMPARE(platform::keyring().read(QStringLiteral("Quendrel"), QStringLiteral("sProxyPass"), &secret),
                 platform::KeyringResult::Unavailable);
        ProxyPassword::store(kPassword);
        QVERIFY2(timer.elapsed() < 5000, "the keyring kept the window waiting");
        QCOMPARE(row(), kPassword);
        const QStringList folders{data->path(), qEnvironmentVariable("HOME"),
                                  qEnvironmentVariable("XDG_CONFIG_HOME")};
        QCOMPARE(filesHolding(folders, kPassword.toUtf8()), QStringList{modVantrel::DBPrefs});
        QCOMPARE(filesHolding(folders, kPassword.toUtf8().toBase64()), QStringList());
    }
};

QTEST_MAIN(ProxyPasswordTest)
#include "tst_proxypassword.moc"
