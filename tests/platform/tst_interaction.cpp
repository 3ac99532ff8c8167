#include "MarkupProbe.h"
#include "ScriptedInteraction.h"
#include "platform/PlainText.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

class InteractionTest : public QObject {
    Q_OBJECT
private slots:
    void scriptedSeamAnswersAndRecords()
    {
        platform::Interaction* before = &platform::interaction();
        {
            ScriptedInteraction seam;
            QCOMPARE(&platform::interaction(), static_cast<platform::Interaction*>(&seam));
            seam.messageAnswers.enqueue(platform::Answer::Ok);
            QCOMPARE(platform::askOkCancel(QStringLiteral("Proceed?")), platform::Answer::Ok);
            // nothing scripted: the safe answer, never a dialog left open
            QCOMPARE(platform::messageBox(QStringLiteral("Done")), platform::Answer::Cancel);
            QCOMPARE(seam.asked, QStringList({QStringLiteral("message: Proceed?"), QStringLiteral("message: Done")}));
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
        const QString text = testsupport::pictureMarkup(picturePath, QStringLiteral(" <b>Done</b>"));

        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        int redPixels = -1;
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

    void literalTextShowsMarkupAsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("plain") << "Move up" << true;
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
        if (Qt::mightBeRichText(literal))
            document.setHtml(literal);
        else
            document.setPlainText(literal);
        QCOMPARE(document.toPlainText(), text);
    }
};

QTEST_MAIN(InteractionTest)
#include "tst_interaction.moc"
