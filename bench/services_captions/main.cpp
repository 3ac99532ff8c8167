// Prints the time of 100,000 caption lookups spread over every key of the English table:
// once with no language loaded (the English defaults answer) and once with the whole table
// loaded as a language (the loaded lines are scanned first). Target: under 50 ms.

#include "app/modDoOrvask.h"
#include "app/modProgramSpecific.h"
#include "lang/modLanguages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

double timeLookups(const QStringList& keys, int count, qsizetype& characters)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        characters += modLanguages::getCaption(keys.at(i % keys.size())).size();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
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
    out << "caption lookups: " << lookups << " over " << keys.size() << " keys\n";
    modLanguages::aLangData.clear();
    timeLookups(keys, lookups, characters); // warm-up
    out << "  English defaults only:        " << QString::number(timeLookups(keys, lookups, characters), 'f', 1) << " ms\n";
    modLanguages::aLangData = lines;
    out << "  whole table loaded (" << lines.size() << " lines): " << QString::number(timeLookups(keys, lookups, characters), 'f', 1)
        << " ms\n";
    out << "  (" << characters << " characters returned)\n";
    return 0;
}
