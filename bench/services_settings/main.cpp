// Prints the time of 1,000 settings writes and 1,000 reads, each opening and closing the
// database file as the program does, in a fresh "prefs.rsd" in a temporary folder.

#include "app/modVantrel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    modVantrel::DBPrefs = folder.filePath(QStringLiteral("prefs.rsd"));
    modVantrel::createDatabase();

    constexpr int count = 1000;
    // Forty names, as a program's settings are few; every name is written many times.
    const auto name = [](int i) { return QStringLiteral("setting%1").arg(i % 40); };
    QTextStream out(stdout);

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        modVantrel::savePrefsData(name(i), QString::number(i));
    const double writeMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    qsizetype characters = 0;
    timer.restart();
    for (int i = 0; i < count; ++i)
        characters += modVantrel::getPrefsData(name(i), QStringLiteral("0")).size();
    const double readMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    out << "settings writes: " << count << " in " << QString::number(writeMs, 'f', 1) << " ms ("
        << QString::number(writeMs / count, 'f', 3) << " ms each)\n";
    out << "settings reads:  " << count << " in " << QString::number(readMs, 'f', 1) << " ms ("
        << QString::number(readMs / count, 'f', 3) << " ms each; " << characters << " characters)\n";
    return 0;
}
