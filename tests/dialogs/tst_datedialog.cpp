// The date dialog: its design state and control order, RunDialog's sources and positions (with
// the treatment of stored values outside them), the calendar enabled only for the custom date,
// the date text read back through the row's own mask (whatever day the dialog opens on), a pick
// that stays after a switch to "Today", the mask check of OK, Cancel and the close box, a fresh
// instance per run, the real modal run with a click in the calendar, keys pressed right after
// opening, and its texts in every shipped language.

#include "DialogTesting.h"
#include "ScriptedInteraction.h"

#include "app/modUsefulFunctions.h"
#include "dialogs/gtCalendar.h"
#include "dialogs/msgBoxDate.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <functional>

namespace {

msgBoxDate& date(QDialog& dialog)
{
    return static_cast<msgBoxDate&>(dialog);
}

// A click on a day cell (0 to 41) of the dialog's calendar.
void clickCell(gtCalendar* calendar, int cell)
{
    const qreal cellWidth = (calendar->width() - 1) / 7.0;
    const qreal cellHeight = (calendar->height() - 1) / 7.5;
    QTest::mouseClick(calendar, Qt::LeftButton, {},
                      QPoint(int(cellWidth * (cell % 7 + 0.5)), int(cellHeight * (1.5 + cell / 7 + 0.5))));
}

QString today(const char* mask = "YYYY-MM-DD")
{
    return modUsefulFunctions::formatDate(modUsefulFunctions::Now(), QString::fromLatin1(mask));
}

// What the dialog shows while it runs.
struct Shown {
    int source = -1;
    int position = -1;
    QString format;
    bool calendarEnabled = false;
    QDate month;                 // the calendar's shown month
    QDate selected;              // the calendar's selected day, null when none
};

Shown shownBy(msgBoxDate& d)
{
    Shown shown;
    for (int i = 0; i < 4; ++i)
        if (d.radDate[i]->isChecked())
            shown.source = i;
    shown.position = d.radPos[0]->isChecked() ? 0 : d.radPos[1]->isChecked() ? 1 : -1;
    shown.format = d.txtFormat->text();
    shown.calendarEnabled = d.gtCalendar1->isEnabled();
    shown.month = d.gtCalendar1->displayMonth().date();
    if (d.gtCalendar1->selectedDate())
        shown.selected = d.gtCalendar1->selectedDate()->date();
    return shown;
}

} // namespace

class DateDialogTest : public QObject {
    Q_OBJECT

    // Runs the dialog through the scripted seam: act, then OK, and returns the result; what the
    // dialog showed before act goes into shown.
    QStringList runAndConfirm(qint32 source, qint32 position, const QString& format, const QString& dateText,
                              Shown* shown = nullptr, std::function<void(msgBoxDate&)> act = {})
    {
        ScriptedInteraction seam;
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            msgBoxDate& d = date(dialog);
            if (shown)
                *shown = shownBy(d);
            if (act)
                act(d);
            d.cmdOK->click();
            return d.result();
        });
        return msgBoxDate::instance()->RunDialog(QStringLiteral("Add date"), source, position, format, dateText);
    }

private slots:
    void initTestCase()
    {
        testsupport::startLanguages();
    }

    void cleanup()
    {
        if (msgBoxDate* d = msgBoxDate::existing())
            d->close();
        testsupport::turnEventLoop();
    }

    void accessorAloneGivesTheDesignedDialog()
    {
        const QDateTime before = modUsefulFunctions::Now();
        msgBoxDate* d = msgBoxDate::instance();
        QCOMPARE(d->objectName(), QStringLiteral("msgBoxDate"));
        QCOMPARE(d->windowKey(), QStringLiteral("MSGBOXDATE"));
        QCOMPARE(d->size(), QSize(600, 331));
        QCOMPARE(d->minimumSize(), d->maximumSize());
        QCOMPARE(d->windowTitle(), QStringLiteral("Untitled"));
        QCOMPARE(testsupport::controlOrder(d),
                 QStringList({"GroupBox1", "radDate", "radDate#1", "radDate#2", "radDate#3", "GroupBox2", "radPos",
                              "radPos#1", "gtCalendar1", "lblFormat", "txtFormat", "lblFormats", "cmdOK",
                              "cmdCancel"}));
        QCOMPARE(d->GroupBox1->title(), QStringLiteral("Date"));
        QCOMPARE(d->GroupBox2->title(), QStringLiteral("Position"));
        QCOMPARE((QStringList{d->radDate[0]->text(), d->radDate[1]->text(), d->radDate[2]->text(),
                              d->radDate[3]->text(), d->radPos[0]->text(), d->radPos[1]->text()}),
                 QStringList({"File Creation Date", "File Modification Date", "Today", "Custom Date", "Prefix",
                              "Suffix"}));
        QCOMPARE(d->lblFormat->text(), QStringLiteral("Format:"));
        QCOMPARE(d->lblFormats->text(), QStringLiteral("YYYY / MM / DD / hh / mm / ss"));
        QCOMPARE(d->txtFormat->text(), QStringLiteral("YYYY-MM-DD"));
        QVERIFY(d->radDate[0]->isChecked() && d->radPos[0]->isChecked());
        QCOMPARE(d->iDateType, 0);
        QCOMPARE(d->iDatePos, 0);
        for (QPushButton* button : {d->cmdOK, d->cmdCancel})
            QVERIFY(!button->isDefault() && !button->autoDefault());
        QCOMPARE(d->focusWidget(), d); // no control has the focus: the dialog keeps it
        // The calendar: 339 × 220 right of the two groups, enabled, takes no focus, nothing selected.
        QCOMPARE(d->gtCalendar1->size(), QSize(339, 220));
        QVERIFY(d->gtCalendar1->x() > d->GroupBox1->geometry().right());
        QVERIFY(d->gtCalendar1->isEnabled());
        QCOMPARE(d->gtCalendar1->focusPolicy(), Qt::NoFocus);
        QVERIFY(!d->gtCalendar1->selectedDate());
        // The held date is the moment the dialog opened.
        QVERIFY(d->dDate);
        QVERIFY(*d->dDate >= before && *d->dDate <= modUsefulFunctions::Now());
    }

    void defaultsReturnTheOpeningDay()
    {
        Shown shown;
        QCOMPARE(runAndConfirm(0, 0, QStringLiteral("YYYY-MM-DD"), QString(), &shown),
                 QStringList({"0", "0", "YYYY-MM-DD", today()}));
        QCOMPARE(shown.source, 0);
        QCOMPARE(shown.position, 0);
        // Opening applies the source's enabling, also for the button selected at creation.
        QVERIFY(!shown.calendarEnabled);
    }

    void sourcesAndTheirDateTexts_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QStringList>("result");
        QTest::addColumn<bool>("calendarEnabled");
        QTest::addColumn<QDate>("selected"); // null: nothing selected
        const QDate feb10(2015, 2, 10);
        QTest::newRow("custom date in its own mask")
            << 3 << 0 << "DD.MM.YYYY" << "10.02.2015" << QStringList{"3", "0", "DD.MM.YYYY", "10.02.2015"} << true
            << feb10;
        QTest::newRow("custom date, default mask")
            << 3 << 1 << "YYYY-MM-DD" << "2015-02-10" << QStringList{"3", "1", "YYYY-MM-DD", "2015-02-10"} << true
            << feb10;
        QTest::newRow("custom date in ISO under another mask")
            << 3 << 0 << "DD.MM.YYYY" << "2015-02-10" << QStringList{"3", "0", "DD.MM.YYYY", "10.02.2015"} << true
            << feb10;
        QTest::newRow("custom date without a date text")
            << 3 << 0 << "YYYY-MM-DD" << "" << QStringList{"3", "0", "YYYY-MM-DD", today()} << true << QDate();
        QTest::newRow("custom date that is no date")
            << 3 << 0 << "YYYY-MM-DD" << "31.02.2015" << QStringList{"3", "0", "YYYY-MM-DD", today()} << true
            << QDate();
        QTest::newRow("today row shows its date in the disabled calendar")
            << 2 << 1 << "YYYY-MM-DD" << "2015-02-10" << QStringList{"2", "1", "YYYY-MM-DD", "2015-02-10"} << false
            << feb10;
        QTest::newRow("creation date ignores a date text")
            << 0 << 0 << "YYYY-MM-DD" << "2015-02-10" << QStringList{"0", "0", "YYYY-MM-DD", today()} << false
            << QDate();
        QTest::newRow("modification date ignores a date text")
            << 1 << 1 << "DD.MM.YYYY" << "10.02.2015" << QStringList{"1", "1", "DD.MM.YYYY", today("DD.MM.YYYY")}
            << false << QDate();
        QTest::newRow("source 7 counts as 0")
            << 7 << 0 << "YYYY" << "2015" << QStringList{"0", "0", "YYYY", today("YYYY")} << false << QDate();
        QTest::newRow("source -1 counts as 0, position 5 as 1")
            << -1 << 5 << "YYYY" << "" << QStringList{"0", "1", "YYYY", today("YYYY")} << false << QDate();
        QTest::newRow("position -1 counts as 1")
            << 3 << -1 << "YYYY" << "" << QStringList{"3", "1", "YYYY", today("YYYY")} << true << QDate();
    }
    void sourcesAndTheirDateTexts()
    {
        QFETCH(int, source);
        QFETCH(int, position);
        QFETCH(QString, format);
        QFETCH(QString, dateText);
        QFETCH(QStringList, result);
        QFETCH(bool, calendarEnabled);
        QFETCH(QDate, selected);
        Shown shown;
        QCOMPARE(runAndConfirm(source, position, format, dateText, &shown), result);
        QCOMPARE(shown.source, result.at(0).toInt());
        QCOMPARE(shown.position, result.at(1).toInt());
        QCOMPARE(shown.format, format);
        QCOMPARE(shown.calendarEnabled, calendarEnabled);
        QCOMPARE(shown.selected, selected);
        if (selected.isValid())
            QCOMPARE(shown.month, QDate(selected.year(), selected.month(), 1));
    }

    // A date stored with the row's own format comes back unchanged whatever day the dialog opens
    // on: the parts the format lacks are never taken from the opening moment, where they could
    // make a day that does not exist (29 February of a common year, the 31st of a short month).
    void storedDateReadsBackWhateverTheOpeningDay_data()
    {
        QTest::addColumn<QDateTime>("opening");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("stored");
        const QDateTime openings[] = {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)),
                                      QDateTime(QDate(2027, 2, 28), QTime(0, 0, 1))};
        const struct {
            const char* format;
            const char* stored;
        } dates[] = {
            {"MMDD", "0229"},          {"MM-DD", "04-30"},      {"YYYY-MM", "2024-02"},
            {"YYYY-MM", "2023-11"},    {"MM", "02"},            {"MM", "11"},
            {"DD", "31"},              {"DD", "30"},            {"YYYY-DD", "2023-31"},
            {"YYYY", "2024"},          {"YYYY-MM-DD", "2024-02-29"},
            {"DD.MM.YYYY", "31.12.1999"}, {"YYYYMMDD_hh-mm", "20240229_07-45"},
            {"hh-mm-ss", "06-05-04"},
        };
        for (const QDateTime& opening : openings) {
            for (const auto& date : dates) {
                for (int source : {2, 3}) {
                    const QString name = QStringLiteral("%1 %2 under %3, source %4")
                                             .arg(opening.date().toString(Qt::ISODate), QLatin1String(date.stored),
                                                  QLatin1String(date.format))
                                             .arg(source);
                    QTest::newRow(qPrintable(name)) << opening << source << QString::fromLatin1(date.format)
                                                    << QString::fromLatin1(date.stored);
                }
            }
        }
    }
    void storedDateReadsBackWhateverTheOpeningDay()
    {
        QFETCH(QDateTime, opening);
        QFETCH(int, source);
        QFETCH(QString, format);
        QFETCH(QString, stored);
        // The dialog holds the moment it opened until a date is selected: setting that moment
        // opens it on the given day.
        msgBoxDate::instance()->dDate = std::make_shared<QDateTime>(opening);
        QCOMPARE(runAndConfirm(source, 1, format, stored),
                 (QStringList{QString::number(source), "1", format, stored}));
    }

    // A day picked under "Custom Date" stays the held date after a switch to "Today", although
    // the calendar is then disabled.
    void pickThenTodayKeepsThePickedDay()
    {
        bool enabledAfterSwitch = true;
        const QStringList result =
            runAndConfirm(3, 1, QStringLiteral("YYYY-MM-DD"), QStringLiteral("2015-02-10"), nullptr, [&](msgBoxDate& d) {
                clickCell(d.gtCalendar1, 19); // 20 February 2015
                testsupport::clickIndicator(d.radDate[2]);
                enabledAfterSwitch = d.gtCalendar1->isEnabled();
            });
        QCOMPARE(result, QStringList({"2", "1", "YYYY-MM-DD", "2015-02-20"}));
        QVERIFY(!enabledAfterSwitch);
    }

    void sourceAndPositionFollowTheButtons()
    {
        const QStringList result = runAndConfirm(0, 0, QStringLiteral("YYYY"), QString(), nullptr, [](msgBoxDate& d) {
            testsupport::clickIndicator(d.radDate[3]);
            QVERIFY(d.gtCalendar1->isEnabled());
            testsupport::clickIndicator(d.radDate[1]);
            QVERIFY(!d.gtCalendar1->isEnabled());
            testsupport::clickIndicator(d.radPos[1]);
        });
        QCOMPARE(result, QStringList({"1", "1", "YYYY", today("YYYY")}));
    }

    // After a pick the time tokens give the time of day the calendar gives the picked day: the
    // one of the date it last showed.
    void timeTokensAfterAPick()
    {
        const QString format = QStringLiteral("YYYY-MM-DD_hh-mm-ss");
        const QStringList result =
            runAndConfirm(3, 0, format, QStringLiteral("2015-02-10_08-30-15"), nullptr,
                          [](msgBoxDate& d) { clickCell(d.gtCalendar1, 27); });
        QCOMPARE(result.value(3), QStringLiteral("2015-02-28_08-30-15"));
    }

    void formatsWithoutTokens_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("no tokens") << "photo_" << "photo_";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("lower-case year") << "yyyy-MM" << "yyyy-02";
        QTest::newRow("blanks kept") << " DD " << " 10 ";
    }
    void formatsWithoutTokens()
    {
        QFETCH(QString, format);
        QFETCH(QString, formatted);
        const QStringList result = runAndConfirm(3, 0, format, QString(), nullptr, [](msgBoxDate& d) {
            d.gtCalendar1->SelectDate(QDateTime(QDate(2015, 2, 10), QTime(12, 0)));
        });
        QCOMPARE(result, (QStringList{"3", "0", format, formatted}));
    }

    void reservedCharactersInTheFormatAreRefused()
    {
        ScriptedInteraction seam;
        bool stayedOpen = false;
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            msgBoxDate& d = date(dialog);
            d.cmdOK->click();
            d.txtFormat->setText(QStringLiteral("YYYY>MM"));
            d.cmdOK->click();
            // Return in the format field runs nothing.
            QTest::keyClick(d.txtFormat, Qt::Key_Return);
            QTest::keyClick(&d, Qt::Key_Escape);
            stayedOpen = !d.hasEnded();
            d.cmdCancel->click();
            return d.result();
        });
        QCOMPARE(msgBoxDate::instance()->RunDialog(QStringLiteral("t"), 0, 0, QStringLiteral("hh:mm"), QString()),
                 QStringList());
        QVERIFY(stayedOpen);
        const QString refusal = modLanguages::getCaption(QStringLiteral("MSG_RENAME15"));
        QCOMPARE(seam.asked, QStringList({"dialog: msgBoxDate", "message: " + refusal, "message: " + refusal}));
    }

    void closeBoxReturnsNothingAndTheNextRunStartsFresh()
    {
        ScriptedInteraction seam;
        seam.dialogAnswers.enqueue([](QDialog& dialog) {
            msgBoxDate& d = date(dialog);
            d.gtCalendar1->SelectDate(QDateTime(QDate(2001, 5, 5), QTime(1, 0)));
            d.txtFormat->setText(QStringLiteral("DD"));
            dialog.close();
            return dialog.result();
        });
        QCOMPARE(msgBoxDate::instance()->RunDialog(QStringLiteral("t"), 3, 1, QStringLiteral("YYYY"), QString()),
                 QStringList());
        QVERIFY(!msgBoxDate::existing());
        msgBoxDate* second = msgBoxDate::instance();
        QCOMPARE(second->txtFormat->text(), QStringLiteral("YYYY-MM-DD"));
        QVERIFY(!second->gtCalendar1->selectedDate());
        QCOMPARE(second->dDate->date(), QDate::currentDate());
        QCOMPARE(second->iDateType, 0);
        QCOMPARE(second->iDatePos, 0);
    }

    // The real modal run: exec, no scripted seam, a click in the calendar.
    void desktopRun()
    {
        testsupport::onNextModal([](QDialog& dialog) {
            msgBoxDate& d = date(dialog);
            clickCell(d.gtCalendar1, 0); // 1 February 2015
            testsupport::clickIndicator(d.radPos[1]);
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        });
        QCOMPARE(msgBoxDate::instance()->RunDialog(QStringLiteral("Add date"), 3, 0, QStringLiteral("DD.MM.YYYY"),
                                                   QStringLiteral("10.02.2015")),
                 QStringList({"3", "1", "DD.MM.YYYY", "01.02.2015"}));
        QVERIFY(!msgBoxDate::existing());

        testsupport::onNextModal(
            [](QDialog& dialog) { QTest::mouseClick(date(dialog).cmdCancel, Qt::LeftButton); });
        QCOMPARE(msgBoxDate::instance()->RunDialog(QStringLiteral("Add date"), 0, 0, QStringLiteral("YYYY-MM-DD"),
                                                   QString()),
                 QStringList());

        testsupport::onNextModal([](QDialog& dialog) { date(dialog).cmdOK->click(); });
        QCOMPARE(msgBoxDate::instance()->RunDialog(QStringLiteral("Add date"), 0, 0, QStringLiteral("YYYY-MM-DD"),
                                                   QString()),
                 QStringList({"0", "0", "YYYY-MM-DD", today()}));
    }

    // Right after opening the dialog itself holds the focus: the arrows switch no date source,
    // Space and letters change nothing, and Tab moves into the date sources.
    void keysRightAfterOpeningChangeNothing()
    {
        testsupport::OpeningKeys seen;
        testsupport::pressKeysAtOpening(seen, [](QDialog& dialog) { date(dialog).cmdOK->click(); });
        QCOMPARE(msgBoxDate::instance()->RunDialog(QStringLiteral("Add date"), 3, 1, QStringLiteral("YYYY-MM-DD"),
                                                   QStringLiteral("2015-02-10")),
                 QStringList({"3", "1", "YYYY-MM-DD", "2015-02-10"}));
        QCOMPARE(seen.focusAtOpening, QStringLiteral("msgBoxDate"));
        QVERIFY(seen.stayedOpen);
        QCOMPARE(seen.focusAfterTab, QStringLiteral("radDate"));
    }

    void textsFollowTheLanguageAndFit_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("modification"); // the caption of radDate 1
        QTest::newRow("en") << QStringLiteral("English - English") << QStringLiteral("File Modification Date");
        QTest::newRow("de") << QStringLiteral("German - Deutsch") << QStringLiteral("Änderungsdatum der Datei");
        QTest::newRow("fr") << QStringLiteral("French - Français") << QStringLiteral("Date de modification du fichier");
        QTest::newRow("es") << QStringLiteral("Spanish - Español") << QString();
    }
    void textsFollowTheLanguageAndFit()
    {
        QFETCH(QString, language);
        QFETCH(QString, modification);
        modLanguages::LoadLang(language);
        msgBoxDate* d = msgBoxDate::instance();
        if (!modification.isEmpty())
            QCOMPARE(d->radDate[1]->text(), modification);
        // The field keeps its design text.
        QCOMPARE(d->txtFormat->text(), QStringLiteral("YYYY-MM-DD"));
        QCOMPARE(testsupport::clippedTexts(d), QStringList());
        d->close();
        modLanguages::LoadLang(QStringLiteral("English - English"));
    }
};

QTEST_MAIN(DateDialogTest)
#include "tst_datedialog.moc"
