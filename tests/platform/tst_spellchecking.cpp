// Spell checking of text areas: which dictionary a language gets (its own, else English; the
// user's data folder before the system's), that unknown words get a wavy underline and known
// ones none, and that the text, its undo history and its modified state stay untouched.
// Cases that need an installed dictionary skip where it is missing.

#include "SpellMarks.h"
#include "TestFolders.h"
#include "platform/SpellChecking.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The dictionary's name; a regional name that is a link to the plain one ("fr_FR" to "fr")
// gives the plain one.
QString stem(const QString& dicPath)
{
    const QFileInfo file(dicPath);
    return QFileInfo(file.isSymLink() ? file.canonicalFilePath() : dicPath).completeBaseName();
}

// A tiny dictionary of the given words in the user's data folder.
void writeDictionary(const QString& dataHome, const QString& name, const QStringList& words)
{
    const QDir folder(QDir(dataHome).filePath(QStringLiteral("hunspell")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    QVERIFY(testsupport::writeFile(folder.filePath(name + QStringLiteral(".aff")), "SET UTF-8\n"));
    QVERIFY(testsupport::writeFile(folder.filePath(name + QStringLiteral(".dic")),
                                   QByteArray::number(words.size()) + '\n' + words.join('\n').toUtf8() + '\n'));
}

} // namespace

class SpellCheckingTest : public QObject {
    Q_OBJECT

    QTemporaryDir dataHome;
    QByteArray dataHomeBefore;

private slots:
    void initTestCase()
    {
        QVERIFY(dataHome.isValid());
        dataHomeBefore = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    }

    void cleanupTestCase()
    {
        qputenv("XDG_DATA_HOME", dataHomeBefore);
    }

    // The shipped languages find their own dictionaries; one without falls back to English.
    void installedDictionaryOfTheLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("dictionary");
        QTest::newRow("English") << "en" << "en_US";
        QTest::newRow("German") << "de" << "de_DE";
        QTest::newRow("French") << "fr" << "fr";
        QTest::newRow("Spanish") << "es" << "es_ES";
        QTest::newRow("code in capitals") << "DE" << "de_DE";
        QTest::newRow("no dictionary: English") << "zz" << "en_US";
        QTest::newRow("no language: English") << "" << "en_US";
    }

    void installedDictionaryOfTheLanguage()
    {
        QFETCH(QString, code);
        QFETCH(QString, dictionary);
        const QString path = platform::spellDictionaryFor(code);
        if (path.isEmpty() || (stem(path) != dictionary && stem(path) == QLatin1String("en_US")))
            QSKIP(qPrintable(QStringLiteral("the dictionary %1 is not installed").arg(dictionary)));
        QCOMPARE(stem(path), dictionary);
    }

    // The regional dictionary named after the language comes first, then the plain one, then
    // any other region; the user's own folder comes before the system's.
    void dictionaryOrder()
    {
        writeDictionary(dataHome.path(), QStringLiteral("xa_BB"), {QStringLiteral("one")});
        QCOMPARE(stem(platform::spellDictionaryFor(QStringLiteral("xa"))), QStringLiteral("xa_BB"));
        writeDictionary(dataHome.path(), QStringLiteral("xa"), {QStringLiteral("one")});
        QCOMPARE(stem(platform::spellDictionaryFor(QStringLiteral("xa"))), QStringLiteral("xa"));
        writeDictionary(dataHome.path(), QStringLiteral("xa_XA"), {QStringLiteral("one")});
        QCOMPARE(stem(platform::spellDictionaryFor(QStringLiteral("xa"))), QStringLiteral("xa_XA"));
        QCOMPARE(platform::spellDictionaryFor(QStringLiteral("xa")),
                 QDir(dataHome.path()).filePath(QStringLiteral("hunspell/xa_XA.dic")));

        // A dictionary without its affix file is not installed.
        QVERIFY(testsupport::writeFile(QDir(dataHome.path()).filePath(QStringLiteral("hunspell/xb_XB.dic")),
                                       "1\none\n"));
        QVERIFY(stem(platform::spellDictionaryFor(QStringLiteral("xb"))) != QLatin1String("xb_XB"));
    }

    // Only the unknown words are marked; the text and its history stay as they were, also
    // while the user types.
    void marksUnknownWordsOnly()
    {
        writeDictionary(dataHome.path(), QStringLiteral("xc_XC"),
                        {QStringLiteral("the"), QStringLiteral("quick"), QStringLiteral("fox"),
                         QStringLiteral("don't"), QStringLiteral("Straße")});
        QPlainTextEdit area;
        const QString text = QStringLiteral("The quick brwn fox, don't jmup!\n"
                                            "Straße and 42 or x1 fox\n\nquikc");
        area.setPlainText(text);
        platform::SpellHighlighter* highlighter = platform::enableSpellChecking(&area, QStringLiteral("xc"));
        QCOMPARE(stem(highlighter->dictionary()), QStringLiteral("xc_XC"));
        QCOMPARE(testsupport::wavyUnderlined(*area.document()),
                 (QStringList{QStringLiteral("brwn"), QStringLiteral("jmup"), QStringLiteral("and"),
                              QStringLiteral("or"), QStringLiteral("quikc")}));
        QCOMPARE(area.toPlainText(), text);
        QVERIFY(!area.document()->isModified());
        QVERIFY(!area.document()->isUndoAvailable());

        area.moveCursor(QTextCursor::End);
        QTest::keyClicks(&area, QStringLiteral(" fox zzq"));
        QCOMPARE(testsupport::wavyUnderlined(*area.document()).mid(4),
                 (QStringList{QStringLiteral("quikc"), QStringLiteral("zzq")}));
        QCOMPARE(area.toPlainText(), text + QStringLiteral(" fox zzq"));
    }

    // With the system's dictionaries: what is a word in one language is marked in the other.
    void languageDecidesWhatIsKnown_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("German") << "de" << QStringList{QStringLiteral("Hauuss"), QStringLiteral("house")};
        QTest::newRow("English") << "en" << QStringList{QStringLiteral("Hauuss"), QStringLiteral("Schlüssel")};
    }

    void languageDecidesWhatIsKnown()
    {
        QFETCH(QString, code);
        if (stem(platform::spellDictionaryFor(code)).left(2) != code)
            QSKIP("no dictionary of this language is installed");
        QPlainTextEdit area;
        platform::enableSpellChecking(&area, code);
        area.setPlainText(QStringLiteral("Hauuss Schlüssel house"));
        QTEST(testsupport::wavyUnderlined(*area.document()), "marked");
    }

    void withoutAnyDictionaryNothingIsMarked()
    {
        qputenv("XDG_DATA_DIRS", dataHome.filePath(QStringLiteral("nothing")).toUtf8());
        QPlainTextEdit area;
        platform::SpellHighlighter* highlighter = platform::enableSpellChecking(&area, QStringLiteral("zz"));
        area.setPlainText(QStringLiteral("qqq zzz"));
        QCOMPARE(highlighter->dictionary(), QString());
        QCOMPARE(testsupport::wavyUnderlined(*area.document()), QStringList());
        qunsetenv("XDG_DATA_DIRS");
    }
};

QTEST_MAIN(SpellCheckingTest)
#include "tst_spellchecking.moc"
