// Checks the language texts shipped in the bundle folder: the groups, their codes, that every
// language answers for the same keys as English, the help blocks, and that the shared texts agree
// with the program's own. The texts are read as the build lays them out (build/Resources), with a
// small reader of their own, so a fault in the bundle shows here even when the loading code is right.

#include <QtTest>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace {

// One LANGUAGE_GROUP block as parsed by readGroups. The keys list keeps repeats while texts keeps
// one value per key, so duplicates stay detectable.
struct Group {
    QString code;
    QString name;
    QStringList keys;           // in file order, upper case
    // QHash::insert replaces, so for a repeated key this holds the text of its last line.
    QHash<QString, QString> texts;
    QStringList badLines;       // item lines that are not "<KEY>text</KEY>"
    // The raw lines found between "<APP_HELP_HTML>" and "</APP_HELP_HTML>", empty lines included,
    // gathered across all help blocks.
    QStringList helpLines;
    // The count of "<APP_HELP_HTML>" lines, so a second help block is caught even though its lines
    // merge into helpLines.
    int helpBlocks = 0;
};

QString resourcePath(const QString& name)
{
    // Resources are looked for one folder above the test executable, in ../Resources.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Resources/") + name);
}

// Returns an empty string when the file cannot be opened, and leaves *validUtf8 untouched in that
// case. Callers therefore start it at false and also check for an empty result.
QString readUtf8(const QString& name, bool* validUtf8 = nullptr)
{
    QFile file(resourcePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Flag::Stateless decodes the whole buffer in one call, and hasError() afterwards reports any
    // invalid UTF-8 sequence in it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (validUtf8)
        *validUtf8 = !decoder.hasError();
    return text;
}

// Returns the text after the first `open` up to the next `close`, or empty if either is missing.
// Example: for "<A>x</A>" with "<A>" and "</A>", start is 0 and end is 4, so it returns mid(3, 1),
// which is "x".
QString between(const QString& text, const QString& open, const QString& close)
{
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(close, start + open.size());
    return end < 0 ? QString() : text.mid(start + open.size(), end - start - open.size());
}

// Walks the text one group at a time. Each group's body runs from "<LANGUAGE_GROUP" up to its
// closing tag, and an unclosed group stops the scan, so it and anything after it are not read.
QList<Group> readGroups(const QString& text)
{
    // The backreference makes the closing tag repeat the opening key. Keys of lower-case letters,
    // or lines with leading blanks, fail and land in badLines.
    static const QRegularExpression itemLine(QStringLiteral("^<([A-Z0-9_]+)>(.*)</\\1>$"));
    // The code is taken only when it is double-quoted and comes right after "<LANGUAGE_GROUP "
    // with one blank; otherwise captured(1) is empty.
    static const QRegularExpression langCode(QStringLiteral("^<LANGUAGE_GROUP xml:lang=\"([^\"]*)\">"));
    QList<Group> groups;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype start = text.indexOf(QStringLiteral("<LANGUAGE_GROUP"), pos);
        if (start < 0)
            break;
        const qsizetype end = text.indexOf(QStringLiteral("</LANGUAGE_GROUP>"), start);
        if (end < 0)
            break;
        const QString body = text.mid(start, end - start);
        // 17 is the length of "</LANGUAGE_GROUP>", so the next search starts just past this group.
        pos = end + 17;

        Group g;
        g.code = langCode.match(body).captured(1);
        g.name = between(body, QStringLiteral("<LANGUAGE_NAME>"), QStringLiteral("</LANGUAGE_NAME>"));
        // The opening items tag must be followed by a newline, so the first item starts at a line
        // of its own.
        const QString items = between(body, QStringLiteral("<TRANSLATION_ITEMS>\n"), QStringLiteral("</TRANSLATION_ITEMS>"));
        bool inHelp = false;
        for (const QString& line : items.split(QLatin1Char('\n'))) {
            // The help markers count only when they are a whole line with nothing else on it.
            if (line == QLatin1String("<APP_HELP_HTML>")) {
                inHelp = true;
                ++g.helpBlocks;
            } else if (line == QLatin1String("</APP_HELP_HTML>")) {
                inHelp = false;
            } else if (inHelp) {
                g.helpLines << line;
            } else if (!line.isEmpty()) {
                const QRegularExpressionMatch m = itemLine.match(line);
                if (!m.hasMatch()) {
                    g.badLines << line;
                    continue;
                }
                g.keys << m.captured(1);
                g.texts.insert(m.captured(1), m.captured(2));
            }
        }
        groups << g;
    }
    return groups;
}

// Returns each extra occurrence, so a key found three times appears twice in the result.
QStringList duplicates(const QStringList& keys)
{
    QSet<QString> seen;
    QStringList twice;
    for (const QString& key : keys)
        if (seen.contains(key))
            twice << key;
        else
            seen.insert(key);
    return twice;
}

// Collects the bracketed tokens and sorts them, so order does not count but repeats do. Example:
// "[B] x [A] [B]" gives [A], [B], [B].
QStringList placeholders(const QString& text)
{
    static const QRegularExpression token(QStringLiteral("\\[[A-Za-z]+\\]"));
    QStringList found;
    for (auto it = token.globalMatch(text); it.hasNext();)
        found << it.next().captured(0);
    found.sort();
    return found;
}

// Parallel to kCodes: index i names the same language in both, in the order both files must list
// them.
const QStringList kNames = {QStringLiteral("English - English"), QStringLiteral("German - Deutsch"),
                            QStringLiteral("French - Français"), QStringLiteral("Spanish - Español")};
const QStringList kCodes = {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es")};

} // namespace

class BundleTextsTest : public QObject {
    Q_OBJECT

    QList<Group> m_program;
    QList<Group> m_shared;

private slots:
    // A failed check here skips every test, since nothing can be read without the files.
    void initTestCase()
    {
        bool valid = false;
        const QString program = readUtf8(QStringLiteral("Localization.txt"), &valid);
        QVERIFY2(!program.isEmpty(), "Localization.txt is missing from the resources folder");
        QVERIFY2(valid, "Localization.txt is not valid UTF-8");
        // Each item line is matched with '$' after splitting on '\n', so a '\r' left at a line end
        // would turn every line into a bad line.
        QVERIFY2(!program.contains(QLatin1Char('\r')), "Localization.txt must use \\n line ends");
        m_program = readGroups(program);

        const QString shared = readUtf8(QStringLiteral("LocalizationGlobal.txt"), &valid);
        QVERIFY2(!shared.isEmpty() && valid, "LocalizationGlobal.txt is missing or not UTF-8");
        QVERIFY(!shared.contains(QLatin1Char('\r')));
        m_shared = readGroups(shared);
    }

    void programFileHasTheFourLanguagesInOrder()
    {
        QCOMPARE(m_program.size(), kNames.size());
        for (int i = 0; i < kNames.size(); ++i) {
            QCOMPARE(m_program.at(i).name, kNames.at(i));
            QCOMPARE(m_program.at(i).code, kCodes.at(i));
        }
    }

    void everyGroupHoldsEachKeyOnceAndWellFormed_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < kNames.size(); ++i)
            QTest::newRow(qPrintable(kCodes.at(i))) << i;
    }
    // Runs once per program group. It checks that every item line is well formed, that no key
    // appears twice, and that no key's text is blank after trimming.
    void everyGroupHoldsEachKeyOnceAndWellFormed()
    {
        QFETCH(int, index);
        QVERIFY(index < m_program.size());
        const Group& g = m_program.at(index);
        QVERIFY2(g.badLines.isEmpty(), qPrintable(g.badLines.join(QLatin1Char('\n'))));
        QVERIFY2(duplicates(g.keys).isEmpty(), qPrintable(duplicates(g.keys).join(QLatin1Char(' '))));
        for (const QString& key : g.keys)
            QVERIFY2(!g.texts.value(key).trimmed().isEmpty(), qPrintable(key));
    }

    void translationsHaveTheEnglishKeysAndPlaceholders_data()
    {
        QTest::addColumn<int>("index");
        // Starts at 1 because the English group at index 0 is the reference.
        for (int i = 1; i < kNames.size(); ++i)
            QTest::newRow(qPrintable(kCodes.at(i))) << i;
    }
    void translationsHaveTheEnglishKeysAndPlaceholders()
    {
        QFETCH(int, index);
        QVERIFY(index < m_program.size());
        const Group& english = m_program.first();
        const Group& g = m_program.at(index);
        const QSet<QString> want(english.keys.cbegin(), english.keys.cend());
        const QSet<QString> have(g.keys.cbegin(), g.keys.cend());
        // The set differences both ways report missing keys and extra keys separately.
        QVERIFY2(want - have == QSet<QString>(), qPrintable(QStringList((want - have).values()).join(QLatin1Char(' '))));
        QVERIFY2(have - want == QSet<QString>(), qPrintable(QStringList((have - want).values()).join(QLatin1Char(' '))));
        for (const QString& key : english.keys) {
            const QString en = english.texts.value(key);
            const QString tr = g.texts.value(key);
            QVERIFY2(placeholders(en) == placeholders(tr), qPrintable(key));
            // a menu mnemonic may move to another letter but must not vanish or double
            QVERIFY2(en.count(QLatin1Char('&')) == tr.count(QLatin1Char('&')), qPrintable(key));
        }
    }

    void everyGroupCarriesAHelpPageInSections_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("index");
        for (int i = 0; i < kNames.size(); ++i)
            QTest::newRow(qPrintable(kCodes.at(i))) << QStringLiteral("Localization.txt") << i;
        QTest::newRow("helpEN") << QStringLiteral("helpEN.txt") << 0;
    }
    // Rows 0 to 3 read groups of Localization.txt, and the helpEN row reads the first group of
    // helpEN.txt under the English name. Each needs exactly one help block, at least eight
    // balanced <h1> sections, no quote in a title and no upper-case H1.
    void everyGroupCarriesAHelpPageInSections()
    {
        QFETCH(QString, file);
        QFETCH(int, index);
        const QList<Group> groups = readGroups(readUtf8(file));
        QVERIFY(index < groups.size());
        const Group& g = groups.at(index);
        QCOMPARE(g.name, kNames.at(index));
        QCOMPARE(g.helpBlocks, 1);
        const QString page = g.helpLines.join(QLatin1Char('\n'));
        QVERIFY(page.count(QStringLiteral("<h1>")) >= 8);
        QCOMPARE(page.count(QStringLiteral("<h1>")), page.count(QStringLiteral("</h1>")));
        // section titles become link targets written between single quotes
        static const QRegularExpression title(QStringLiteral("<h1>([^<]*)</h1>"));
        for (auto it = title.globalMatch(page); it.hasNext();)
            QVERIFY2(!it.next().captured(1).contains(QLatin1Char('\'')), qPrintable(file));
        QVERIFY(!page.contains(QStringLiteral("<H1>")));
    }

    void englishHelpDocumentMatchesTheProgramFile()
    {
        const QList<Group> help = readGroups(readUtf8(QStringLiteral("helpEN.txt")));
        QCOMPARE(help.size(), 1);
        QVERIFY(!m_program.isEmpty());
        // The stand-alone English help must equal the program file's English help line for line.
        QCOMPARE(help.first().helpLines, m_program.first().helpLines);
    }

    void sharedTextsAgreeWithTheProgramTexts()
    {
        QVERIFY(m_shared.size() >= kNames.size());
        for (int i = 0; i < kNames.size(); ++i) {
            const Group& shared = m_shared.at(i);
            QCOMPARE(shared.name, kNames.at(i));
            QCOMPARE(shared.code, kCodes.at(i));
            QVERIFY(shared.badLines.isEmpty());
            QVERIFY(duplicates(shared.keys).isEmpty());
            // Every shared group must list the same keys in the same order as the first shared
            // group.
            QCOMPARE(shared.keys, m_shared.first().keys);
            // the program's lines are read first, so a shared text that differed would never show
            for (const QString& key : shared.keys)
                QVERIFY2(shared.texts.value(key) == m_program.at(i).texts.value(key), qPrintable(key));
        }
        // the remaining groups only give the codes of further languages
        for (int i = kNames.size(); i < m_shared.size(); ++i) {
            QVERIFY(!m_shared.at(i).code.isEmpty());
            QVERIFY(m_shared.at(i).name.contains(QStringLiteral(" - ")));
        }
    }

    void agreementTextIsThere()
    {
        bool valid = false;
        const QString agreement = readUtf8(QStringLiteral("installagreement.txt"), &valid);
        QVERIFY(valid);
        // size() counts UTF-16 units, so this is a floor on length rather than an exact character
        // count.
        QVERIFY(agreement.size() > 1000);
        QVERIFY(agreement.contains(QStringLiteral("Quendrel")));
    }
};

// The no-GUI main still creates a QCoreApplication, which resourcePath needs for
// applicationDirPath.
QTEST_GUILESS_MAIN(BundleTextsTest)
#include "tst_bundletexts.moc"
