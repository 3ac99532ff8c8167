#include "ScriptedInteraction.h"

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
};

QTEST_MAIN(InteractionTest)
#include "tst_interaction.moc"
