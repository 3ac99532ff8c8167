// The part of an answer that a window shows: the byte bound never splits a character, a long
// line goes on in the next line after 4,096 characters (counted as characters, not bytes), and
// the count of bytes not shown is exact, also for bytes that are not UTF-8 and for an answer of
// which only the head was read; the part's length in the answer's text leads to the same part.

#include "net/AnswerDisplay.h"

#include <QtTest>

namespace {

QByteArray repeated(const char* text, qsizetype times)
{
    return QByteArray(text).repeated(times);
}

} // namespace

class tst_AnswerDisplay : public QObject {
    Q_OBJECT

private slots:
    void shownPart_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("totalBytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("notShown");

        const auto whole = [](const char* name, const QByteArray& answer, const QString& shown, qint64 notShown) {
            QTest::newRow(name) << answer << qint64(answer.size()) << shown << notShown;
        };
        whole("empty", QByteArray(), QString(), 0);
        whole("short lines are whole", "one\r\ntwo\n\nthree\n", QStringLiteral("one\r\ntwo\n\nthree\n"), 0);
        whole("a long line goes on in the next", QByteArray(5000, 'a') + "\nnext",
              QString(4096, QLatin1Char('a')) + '\n' + QString(904, QLatin1Char('a')) + QStringLiteral("\nnext"), 0);
        whole("a line of exactly 4,096 characters is whole", QByteArray(4096, 'a') + "\nb",
              QString(4096, QLatin1Char('a')) + QStringLiteral("\nb"), 0);
        whole("lines are cut by characters", repeated("\xC3\xA9", 4100),
              QString(4096, QChar(0xE9)) + '\n' + QString(4, QChar(0xE9)), 0);
        whole("a character beyond one UTF-16 unit stays whole", repeated("\xF0\x9D\x84\x9E", 4097),
              QString::fromUtf8(repeated("\xF0\x9D\x84\x9E", 4096) + "\n\xF0\x9D\x84\x9E"), 0);
        whole("bytes that are not UTF-8 count one each", QByteArray(5000, '\xFF'),
              QString(4096, QChar::ReplacementCharacter) + '\n' + QString(904, QChar::ReplacementCharacter), 0);

        // One line of 1 MiB: its first 256 KiB, in 64 lines of 4,096 characters.
        const QByteArray oneLine(1 << 20, 'o');
        whole("the first 256 KiB of one long line", oneLine,
              QStringList(64, QString(4096, QLatin1Char('o'))).join('\n'), 768 * 1024);
        whole("an answer that ends inside a character shows it", "ab\xE2\x82",
              QString::fromUtf8("ab\xE2\x82"), 0);

        // 300 lines of 1 KiB: the bound falls on a line end.
        const QByteArray line = QByteArray(1023, 'k') + '\n';
        whole("the first 256 KiB of many lines", line.repeated(300),
              QString::fromLatin1(line.repeated(256)), 44 * 1024);

        // A three-byte character begins one byte before the bound: it is left out whole.
        QByteArray boundInside = QByteArray(99, 'b').append('\n').repeated(2621);
        boundInside.append(QByteArray(AnswerDisplay::kShownBytes - 1 - boundInside.size(), 'c'));
        const QString beforeBound = QString::fromLatin1(boundInside);
        boundInside.append("\xE2\x82\xAC tail\n");
        whole("the bound does not split a character", boundInside, beforeBound, 9);

        QTest::newRow("only the head was read") << QByteArray("abc") << qint64(10) << QStringLiteral("abc")
                                                 << qint64(7);
    }

    void shownPart()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, totalBytes);
        QFETCH(QString, shown);
        QFETCH(qint64, notShown);
        const AnswerDisplay::Shown part = AnswerDisplay::shownPart(head, totalBytes);
        QCOMPARE(part.text, shown);
        QCOMPARE(part.bytesNotShown, notShown);
        // The part is the answer's text up to its length in characters: laid out from there (as
        // the viewer lays out a page file, where bytes that are not UTF-8 are written as
        // replacement characters), it reads the same.
        const QByteArray fromText = QString::fromUtf8(head).first(part.characters).toUtf8();
        QCOMPARE(AnswerDisplay::shownLines(fromText, part.bytesNotShown).text, shown);
    }

    // A run of 4,096 characters with no blank is told, so the viewer can lay it out cheaply.
    void longRunIsTold_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("longRun");
        QTest::newRow("short words") << QByteArray("lorem ipsum ").repeated(2000) << false;
        QTest::newRow("a long line of words") << QByteArray("lorem-ipsum ").repeated(2000) << false;
        QTest::newRow("4,095 letters, then a blank") << (QByteArray(4095, 'a') + ' ').repeated(3) << false;
        QTest::newRow("4,096 letters") << QByteArray(4096, 'a') << true;
        QTest::newRow("4,096 two-byte letters") << QByteArray("\xC3\xA9").repeated(4096) << true;
    }

    void longRunIsTold()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, longRun);
        QCOMPARE(AnswerDisplay::shownPart(answer, answer.size()).longRun, longRun);
    }
};

QTEST_GUILESS_MAIN(tst_AnswerDisplay)
#include "tst_answerdisplay.moc"
