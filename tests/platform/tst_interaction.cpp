/*
 * Checks the layer that shows messages and questions. A ScriptedInteraction takes the place of
 * platform::interaction() for as long as it lives, answers from its queue and records each
 * request. Without it the real dialogs open, and because messageBox blocks until its box closes, a
 * zero-delay timer reads the active modal box and then closes it. The tests cover plain-text
 * display, entry lines in a scrolling read-only list, how shownLinesOf bounds the lines, and
 * literalText turning markup into text that reads the same.
 */
#include "MarkupProbe.h"
#include "ScriptedInteraction.h"
#include "platform/PlainText.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

class InteractionTest : public QObject {
    Q_OBJECT
private slots:
    void scriptedSeamAnswersAndRecords()
    {
        // The current interaction is kept so the test can check that the seam puts it back when it
        // goes out of scope.
        platform::Interaction* before = &platform::interaction();
        {
            ScriptedInteraction seam;
            // Constructing the seam installs it at once.
            QCOMPARE(&platform::interaction(), static_cast<platform::Interaction*>(&seam));
            // One Ok is queued, so the first question takes it and the second finds the queue
            // empty.
            seam.messageAnswers.enqueue(platform::Answer::Ok);
            QCOMPARE(platform::askOkCancel(QStringLiteral("Proceed?")), platform::Answer::Ok);
            // nothing scripted: the safe answer, never a dialog left open
            QCOMPARE(platform::messageBox(QStringLiteral("Done")), platform::Answer::Cancel);
            // Each request is recorded, in order, as "message: " followed by its text.
            QCOMPARE(seam.asked, QStringList({QStringLiteral("message: Proceed?"), QStringLiteral("message: Done")}));
            // askOkCancel is recorded with two buttons and messageBox with one.
            QVERIFY(seam.messages.at(0).twoButtons);
            QVERIFY(!seam.messages.at(1).twoButtons);
        }
        QCOMPARE(&platform::interaction(), before);
    }

    // A message comes from a language file and is shown as it stands: markup in it is text,
    // and a picture it names is neither opened nor drawn.
    void messageBoxShowsItsTextLiterally()
    {
        QTemporaryDir fixtures;
        const QString picturePath = testsupport::saveRedPicture(fixtures.path());
        QVERIFY(!picturePath.isEmpty());
        // The text names a red picture on disk, so any red in the drawn box would mean the picture
        // was loaded.
        const QString text = testsupport::pictureMarkup(picturePath, QStringLiteral(" <b>Done</b>"));

        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        int redPixels = -1;
        // The timer fires inside the box's own event loop. It records what the box shows and
        // rejects it so that messageBox returns. If no QMessageBox is active, the values stay at
        // their starting values and the checks fail.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            format = box->textFormat();
            shown = box->text();
            redPixels = testsupport::redPixels(box->grab().toImage());
            box->reject();
        });
        platform::messageBox(text);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, text);
        QCOMPARE(redPixels, 0);
    }

    // A message that names entries shows them below its text in a read-only list, a whole line
    // each, however long: the list scrolls, and the box is as tall for two hundred entries as
    // for twenty. The scripted seam sees the text and the lines apart.
    void entriesShowWholeInAListThatScrolls_data()
    {
        QTest::addColumn<int>("entries");
        QTest::newRow("20 entries") << 20;
        QTest::newRow("200 entries") << 200;
    }
    void entriesShowWholeInAListThatScrolls()
    {
        QFETCH(int, entries);
        const QString text = QStringLiteral("Some files were kept under new names <b>meanwhile</b>:");
        QStringList lines;
        // The lines are numbered with four zero-padded digits (7 becomes 0007), and each is long
        // enough that the list must scroll across.
        for (int i = 0; i < entries; ++i)
            lines << QStringLiteral("/home/someone/Pictures/A holiday by the sea in the summer of 2012/Day %1 on the "
                                    "beach/IMG_%1.jpg is now /home/someone/Pictures/A holiday by the sea in the summer "
                                    "of 2012/Day %1 on the beach/aside-0123456789abcdef")
                         .arg(i, 4, 10, QLatin1Char('0'));
        {
            // The seam is checked first: it receives the text and the lines separately, with one
            // button.
            ScriptedInteraction seam;
            platform::messageBox(text, lines);
            QCOMPARE(seam.messages.size(), 1);
            QCOMPARE(seam.messages.first().text, text);
            QCOMPARE(seam.messages.first().lines, lines);
            QVERIFY(!seam.messages.first().twoButtons);
        }

        // Each value starts at something the checks reject, so a box that never opened fails the
        // test.
        QString shownText;
        Qt::TextFormat format = Qt::AutoText;
        bool readOnly = false;
        QPlainTextEdit::LineWrapMode wrap = QPlainTextEdit::WidgetWidth;
        QStringList shownLines;
        int blocks = -1;
        int blocksLaidOut = -1;
        int blocksWrapped = -1;
        int scrollsDown = -1;
        int scrollsAcross = -1;
        int height = -1;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box)
                return;
            auto* label = box->findChild<QLabel*>();
            // The list is found by its object name, "lines".
            auto* list = box->findChild<QPlainTextEdit*>(QStringLiteral("lines"));
            if (label && list) {
                shownText = label->text();
                format = label->textFormat();
                readOnly = list->isReadOnly();
                wrap = list->lineWrapMode();
                shownLines = list->toPlainText().split(QLatin1Char('\n'));
                // The list lays out the lines it shows (and those before them) as it needs them.
                blocks = list->document()->blockCount();
                blocksLaidOut = 0;
                blocksWrapped = 0;
                for (QTextBlock block = list->document()->begin(); block.isValid(); block = block.next()) {
                    // A block with at least one line has been laid out, and a block with more than
                    // one line has wrapped.
                    blocksLaidOut += block.layout()->lineCount() > 0 ? 1 : 0;
                    blocksWrapped += block.layout()->lineCount() > 1 ? 1 : 0;
                }
                scrollsDown = list->verticalScrollBar()->maximum();
                scrollsAcross = list->horizontalScrollBar()->maximum();
                height = box->height();
            }
            box->reject();
        });
        platform::messageBox(text, lines);
        QCOMPARE(shownText, text);
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(readOnly);
        QCOMPARE(wrap, QPlainTextEdit::NoWrap);
        QCOMPARE(shownLines, lines);
        QCOMPARE(blocks, entries);
        // This is only a lower bound, since blocks past the visible ones need not be laid out.
        QVERIFY(blocksLaidOut >= 10);
        QCOMPARE(blocksWrapped, 0);
        QVERIFY(scrollsDown > 0);
        QVERIFY(scrollsAcross > 0);
        // The height stays under 400 for both 20 and 200 entries, which shows the list scrolls
        // instead of growing the box.
        QVERIFY2(height > 0 && height < 400, qPrintable(QString::number(height)));
    }

    // A bounded list shows every line up to its bound, and past it the bound's lines and a last
    // line counting the rest.
    void boundedLinesCountOnlyWhatIsLeft_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("last");
        QTest::newRow("one under the bound") << 499 << 499 << "line 499";
        QTest::newRow("the bound") << 500 << 500 << "line 500";
        // With a bound of 500 and 501 lines, 500 lines are kept and a last line counts the rest:
        // 501 − 500 = 1.
        QTest::newRow("one past the bound") << 501 << 501 << "and 1 more.";
        // A bound of 0 means no bound, so all 501 lines are shown.
        QTest::newRow("no bound") << 501 << 501 << "line 501";
    }
    void boundedLinesCountOnlyWhatIsLeft()
    {
        QFETCH(int, lines);
        QFETCH(int, shown);
        QFETCH(QString, last);
        platform::MessageRequest request;
        for (int i = 1; i <= lines; ++i)
            request.lines << QStringLiteral("line %1").arg(i);
        request.shownLines = QTest::currentDataTag() == QByteArray("no bound") ? 0 : 500;
        // %1 takes the number of lines left out.
        request.moreLine = QStringLiteral("and %1 more.");
        const QStringList seen = platform::shownLinesOf(request);
        QCOMPARE(seen.size(), shown);
        QCOMPARE(seen.last(), last);
    }

    void literalTextShowsMarkupAsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("plain") << "Move up" << true;
        // Angle brackets that are not markup come back unchanged.
        QTest::newRow("angle brackets that are no markup") << "Names cannot contain : < >" << true;
        QTest::newRow("picture") << "<img src=\"/etc/x.png\">" << false;
        QTest::newRow("bold") << "<b>Stop</b> now" << false;
    }
    void literalTextShowsMarkupAsText()
    {
        QFETCH(QString, text);
        QFETCH(bool, unchanged);
        const QString literal = platform::literalText(text);
        QCOMPARE(literal == text, unchanged);
        // Whichever form it takes, it reads as the text itself.
        QTextDocument document;
        // Qt::mightBeRichText picks how the result is read, as a QLabel set to AutoText would read
        // it.
        if (Qt::mightBeRichText(literal))
            document.setHtml(literal);
        else
            document.setPlainText(literal);
        // Either way, the displayed text equals the original text.
        QCOMPARE(document.toPlainText(), text);
    }
};

QTEST_MAIN(InteractionTest)
#include "tst_interaction.moc"
