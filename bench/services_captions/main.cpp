// Prints the time of 100,000 caption lookups spread over every key of the English table:
// once with no language loaded (the English defaults answer) and once with the whole table
// loaded as a language (the loaded lines are looked at first). Best of five runs of each.
// Target: under 50 ms.

#include "app/modDoOrvask.h"
#include "app/modProgramSpecific.h"
#include "lang/modLanguages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

namespace {

// Best of five runs, in milliseconds: other work on the machine only ever adds time.
double timeLookups(const QStringList& keys, int count, qsizetype& characters)
{
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i)
            characters += modLanguages::getCaption(keys.at(i % keys.size())).size();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    modDoOrvask::doOrvask();
    modLanguages::setMessages();

    QStringList keys;
    QStringList lines;
    for (const QString& entry : std::as_const(modLanguages::aMessages)) {
        const qsizetype bar = entry.indexOf(QLatin1Char('|'));
        if (bar < 0)
            continue;
        const QString key = entry.left(bar);
        keys << key.toLower(); // callers write keys in any case
        lines << QLatin1Char('<') + key + QLatin1Char('>') + entry.mid(bar + 1) + QLatin1String("</") + key + QLatin1Char('>');
    }

    constexpr int lookups = 100000;
    qsizetype characters = 0;
    QTextStream out(stdout);
    out << "caption lookups: " << lookups << " over " << keys.size() << " keys, best of 5 runs\n";
    modLanguages::aLangData.clear();
    out << "  English defaults only:        " << QString::number(timeLookups(keys, lookups, characters), 'f', 1) << " ms\n";
    modLanguages::aLangData = lines;
    out << "  whole table loaded (" << lines.size() << " lines): " << QString::number(timeLookups(keys, lookups, characters), 'f', 1)
        << " ms\n";
    out << "  (" << characters << " characters returned)\n";
    return 0;
}
