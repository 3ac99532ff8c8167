// Loading the shipped language file and looking captions up in German.
// Prints: the time of one LoadLang of the full file (best of 20), and of 100,000 getCaption
// calls spread over every key of the German group. Uses a private data folder.

#include "app/BundleResources.h"
#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

// Times loading the German group of the shipped language file and then looking captions up in it.
// The private data folder and offscreen platform are set before the application exists; settings
// and language files are then made, LoadLang runs twenty times keeping the fastest, every tag key
// is collected from the loaded lines, and 100,000 getCaption calls cycle over those keys. With no
// localization file it prints where it looked and returns 0.
int main(int argc, char* argv[])
{
    QTemporaryDir data;
    // Both variables are set before QApplication is built, so they are in place when it starts.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    modDoOrvask::doOrvask();
    modLanguages::setMessages();
    modVantrel::setDBPaths();
    modVantrel::createDatabase();
    modLanguages::createLanguageFiles();
    if (bundle::LocalizationLocal().isEmpty()) {
        std::printf("no Localization.txt in %s\n", qPrintable(bundle::resourcesFolder()));
        return 0;
    }

    // -1 means no run yet, so the first run always sets best.
    qint64 best = -1;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        modLanguages::LoadLang(QStringLiteral("German - Deutsch"));
        const qint64 ns = timer.nsecsElapsed();
        if (best < 0 || ns < best)
            best = ns;
    }
    std::printf("LoadLang(German) of a %lld-byte file: %.2f ms (best of 20), %lld lines loaded\n",
                static_cast<long long>(bundle::LocalizationLocal().toUtf8().size()), best / 1e6,
                static_cast<long long>(modLanguages::aLangData.size()));

    QStringList keys;
    // Captures the name in brackets at a line's start: "<cmdOK>Text" gives "cmdOK"; lines without
    // such a tag add no key.
    const QRegularExpression tag(QStringLiteral("^<([A-Za-z0-9_]+)>"));
    for (const QString& line : std::as_const(modLanguages::aLangData)) {
        const QRegularExpressionMatch m = tag.match(line);
        if (m.hasMatch())
            keys.append(m.captured(1));
    }
    // With no keys, the modulo in the loop below would divide by zero.
    if (keys.isEmpty())
        return 0;
    constexpr int kLookups = 100000;
    // The summed caption lengths are printed, so every call's result is used.
    qsizetype chars = 0;
    QElapsedTimer timer;
    timer.start();
    // i % keys.size() cycles the keys in order: with 3 keys, indexes 0, 1, 2, 0, ...
    for (int i = 0; i < kLookups; ++i)
        chars += modLanguages::getCaption(keys.at(i % keys.size())).size();
    const qint64 ns = timer.nsecsElapsed();
    std::printf("%d getCaption calls over %lld German keys: %.1f ms (target under 50 ms), %lld characters\n",
                kLookups, static_cast<long long>(keys.size()), ns / 1e6, static_cast<long long>(chars));
    return 0;
}
