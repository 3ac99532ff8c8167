/*
 * Checks the program's shared helper functions through Qt Test's data-driven slots: each slot
 * ending in _data fills a table of rows, and the slot of the same name runs once per row, fetching
 * its columns by name and comparing one call's result with the expected value. Covered are the
 * branding globals set by doOrvask, text-to-number and text-to-boolean conversion, zero padding,
 * date formatting and parsing with YYYY, MM, DD, hh, mm and ss masks, file extensions, entry
 * validation and correction, the data folders and the current time. Qt Test runs private slots in
 * declaration order, so brandingValues sees the globals before any other slot has called doOrvask.
 */
#include "app/modDoOrvask.h"
#include "app/modOrvask.h"
#include "app/modProgramSpecific.h"
#include "app/modUsefulFunctions.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace mu = modUsefulFunctions;

class UsefulFunctionsTest : public QObject {
    Q_OBJECT
private slots:
    // Reads the branding globals both before and after doOrvask, so it depends on being the first
    // slot to touch them; if a slot that calls doOrvask ran earlier, the opening empty and zero
    // checks would fail.
    void brandingValues()
    {
        QVERIFY(modOrvask::rbProgName.isEmpty());
        QCOMPARE(modOrvask::rbCustID, 0);
        modDoOrvask::doOrvask();
        QCOMPARE(modOrvask::rbProgName, QStringLiteral("Quendrel"));
        QCOMPARE(modOrvask::rbCompany, QStringLiteral("Quendrel, Ltd."));
        QCOMPARE(modOrvask::rbWebsiteCaption, QStringLiteral("Visit Quendrel"));
        QCOMPARE(modOrvask::rbProgNumber, 15);
        QCOMPARE(modOrvask::rbBanner, false);
        QCOMPARE(modOrvask::rbCustID, 9514);
        QVERIFY(modOrvask::rbSecondaryWebsites.isEmpty());
        QVERIFY(modOrvask::rbSecondaryURLs.isEmpty());
        QCOMPARE(modOrvask::rbProgramTitle, QStringLiteral("Quendrel"));
        QVERIFY(modOrvask::rbBannerURL.isEmpty());
        // Addresses of the maker stay on a reserved name unless a build sets real ones.
        QVERIFY(QUrl(modOrvask::rbWebsiteURL).host().endsWith(QLatin1String(".invalid")));
        QVERIFY(QUrl(modOrvask::rbServiceAddress).host().endsWith(QLatin1String(".invalid")));
        QVERIFY(modOrvask::rbServiceAddress.endsWith(QLatin1Char('/')));
    }

    // The rows fix cInt's rules: leading blanks and a sign are accepted, reading stops at the
    // first character that cannot continue a number, fractions are cut toward zero (3.9 gives 3,
    // -3.9 gives -3), an exponent is honoured (1e3 gives 1000), and text that does not begin as a
    // decimal number gives 0, including a blank after the sign, nan, inf and 0x1A.
    void cInt_data()
    {
        // The clamping bounds: values beyond the qint32 range saturate rather than wrap, so
        // 2147483648 and larger give largest and -99999999999 gives smallest.
        constexpr qint32 largest = std::numeric_limits<qint32>::max();
        constexpr qint32 smallest = std::numeric_limits<qint32>::min();
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("expected");
        QTest::newRow("whole") << QStringLiteral("42") << 42;
        QTest::newRow("negative") << QStringLiteral("-40") << -40;
        QTest::newRow("plus sign") << QStringLiteral("+7") << 7;
        QTest::newRow("leading blanks") << QStringLiteral("  12") << 12;
        QTest::newRow("trailing letters") << QStringLiteral("150 files") << 150;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("junk") << QStringLiteral("abc") << 0;
        QTest::newRow("False") << QStringLiteral("False") << 0;
        QTest::newRow("sign then blank") << QStringLiteral("- 5") << 0;
        QTest::newRow("fraction") << QStringLiteral("3.9") << 3;
        QTest::newRow("negative fraction") << QStringLiteral("-3.9") << -3;
        QTest::newRow("fraction only") << QStringLiteral(".5") << 0;
        QTest::newRow("exponent") << QStringLiteral("1e3") << 1000;
        QTest::newRow("largest") << QStringLiteral("2147483647") << largest;
        QTest::newRow("smallest") << QStringLiteral("-2147483648") << smallest;
        QTest::newRow("one past largest") << QStringLiteral("2147483648") << largest;
        QTest::newRow("huge") << QStringLiteral("99999999999999999999") << largest;
        QTest::newRow("huge negative") << QStringLiteral("-99999999999") << smallest;
        // 1e999 is beyond even a double's range, yet it still clamps to largest rather than giving
        // 0.
        QTest::newRow("overflowing exponent") << QStringLiteral("1e999") << largest;
        QTest::newRow("nan") << QStringLiteral("nan") << 0;
        QTest::newRow("inf") << QStringLiteral("inf") << 0;
        QTest::newRow("hex") << QStringLiteral("0x1A") << 0;
    }
    void cInt()
    {
        QFETCH(QString, text);
        QFETCH(qint32, expected);
        QCOMPARE(mu::cInt(text), expected);
    }

    // isNumeric accepts a whole number, a sign, a fraction or an exponent with blanks on either
    // side, but rejects the text if anything else remains: 12abc is false here, whereas cInt reads
    // its leading 12; inf is also false.
    void isNumeric_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("whole") << QStringLiteral("8080") << true;
        QTest::newRow("negative") << QStringLiteral("-1") << true;
        QTest::newRow("fraction") << QStringLiteral("1.5") << true;
        QTest::newRow("exponent") << QStringLiteral("2e3") << true;
        QTest::newRow("blanks around") << QStringLiteral(" 12 ") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("letters") << QStringLiteral("abc") << false;
        QTest::newRow("number then letters") << QStringLiteral("12abc") << false;
        QTest::newRow("False") << QStringLiteral("False") << false;
        QTest::newRow("inf") << QStringLiteral("inf") << false;
    }
    void isNumeric()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(mu::isNumeric(text), expected);
    }

    // cBool is true only for True in any letter case or for exactly 1 or -1; other numbers such as
    // 2 and 1.0, words like yes, empty text and a leading blank all give false, so the text is
    // neither trimmed nor read as a number.
    void cBool_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("True") << QStringLiteral("True") << true;
        QTest::newRow("true") << QStringLiteral("true") << true;
        QTest::newRow("TRUE") << QStringLiteral("TRUE") << true;
        QTest::newRow("1") << QStringLiteral("1") << true;
        QTest::newRow("-1") << QStringLiteral("-1") << true;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("False") << QStringLiteral("False") << false;
        QTest::newRow("yes") << QStringLiteral("yes") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("leading blank") << QStringLiteral(" true") << false;
        QTest::newRow("2") << QStringLiteral("2") << false;
        QTest::newRow("1.0") << QStringLiteral("1.0") << false;
    }
    void cBool()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(mu::cBool(text), expected);
    }

    // PadZero left-pads with zeros up to width characters and never shortens; a width of 0 or less
    // leaves the text as it is, a sign is padded like any other character (-5 to width 3 gives
    // 0-5), and the width is capped at 255, so 1 with width 1000000 gives 254 zeros followed by 1.
    void PadZero_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one digit") << QStringLiteral("7") << 2 << QStringLiteral("07");
        QTest::newRow("never shortened") << QStringLiteral("123") << 2 << QStringLiteral("123");
        QTest::newRow("empty") << QString() << 2 << QStringLiteral("00");
        QTest::newRow("width 0") << QStringLiteral("5") << 0 << QStringLiteral("5");
        QTest::newRow("negative width") << QStringLiteral("5") << -3 << QStringLiteral("5");
        QTest::newRow("sign counts") << QStringLiteral("-5") << 3 << QStringLiteral("0-5");
        QTest::newRow("width capped at 255") << QStringLiteral("1") << 1000000 << QString(254, QLatin1Char('0')) + QLatin1Char('1');
    }
    void PadZero()
    {
        QFETCH(QString, text);
        QFETCH(qint32, width);
        QFETCH(QString, expected);
        QCOMPARE(mu::PadZero(text, width), expected);
    }

    // formatDate replaces every occurrence of YYYY, MM, DD, hh, mm and ss with the date's fields,
    // each field after the year padded to two digits; upper-case MM is the month and lower-case mm
    // the minute. Tokens have fixed lengths, so YYYYY leaves a trailing Y and MMM a trailing M;
    // lower-case yyyy and a lone D stay literal; and the year is not padded, so 812 prints as 812.
    void formatDate_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("expected");
        const QDateTime september(QDate(2012, 9, 7), QTime(8, 5, 3));
        QTest::newRow("every token") << september << QStringLiteral("YYYY-MM-DD hh.mm.ss") << QStringLiteral("2012-09-07 08.05.03");
        QTest::newRow("MM month, mm minute") << QDateTime(QDate(2012, 11, 7), QTime(8, 42, 0)) << QStringLiteral("MM mm")
                                             << QStringLiteral("11 42");
        QTest::newRow("every occurrence") << september << QStringLiteral("DD/DD YYYY_YYYY ss ss") << QStringLiteral("07/07 2012_2012 03 03");
        QTest::newRow("five Y") << september << QStringLiteral("YYYYY") << QStringLiteral("2012Y");
        QTest::newRow("three M") << september << QStringLiteral("MMM") << QStringLiteral("09M");
        QTest::newRow("lower-case y stay") << september << QStringLiteral("yyyy") << QStringLiteral("yyyy");
        QTest::newRow("D then d stay") << september << QStringLiteral("Dd") << QStringLiteral("Dd");
        QTest::newRow("no tokens") << september << QStringLiteral("photo_") << QStringLiteral("photo_");
        QTest::newRow("unpadded year") << QDateTime(QDate(812, 1, 2), QTime(23, 59, 58)) << QStringLiteral("YYYY.MM.DD hhmmss")
                                       << QStringLiteral("812.01.02 235958");
    }
    void formatDate()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, mask);
        QFETCH(QString, expected);
        QCOMPARE(mu::formatDate(date, mask), expected);
    }

    // The forms the date parser accepts: the row's own mask first, then ISO 8601. Fields the
    // text does not give keep the given date's; a text that is no date leaves it unchanged.
    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QDateTime>("expected");
        // given matches the date that parseDate() starts from: rows that fail expect it back
        // unchanged, and a partial mask keeps its other fields, so YYYY with 2015 gives 15 June
        // 2015 at 09:10:11.
        const QDateTime given(QDate(2020, 6, 15), QTime(9, 10, 11));
        const QTime at = given.time();
        QTest::newRow("own mask") << "10.02.2015" << "DD.MM.YYYY" << true << QDateTime(QDate(2015, 2, 10), at);
        QTest::newRow("own mask with time") << "2015-02-10_08-30-15" << "YYYY-MM-DD_hh-mm-ss" << true
                                            << QDateTime(QDate(2015, 2, 10), QTime(8, 30, 15));
        QTest::newRow("no separators") << "20150210" << "YYYYMMDD" << true << QDateTime(QDate(2015, 2, 10), at);
        QTest::newRow("unpadded year") << "812.01.02" << "YYYY.MM.DD" << true << QDateTime(QDate(812, 1, 2), at);
        QTest::newRow("text around tokens") << "IMG 2015 (02) 10" << "IMG YYYY (MM) DD" << true
                                            << QDateTime(QDate(2015, 2, 10), at);
        QTest::newRow("year alone") << "2015" << "YYYY" << true << QDateTime(QDate(2015, 6, 15), at);
        QTest::newRow("ISO date, other mask") << "2015-02-10" << "DD.MM.YYYY" << true
                                              << QDateTime(QDate(2015, 2, 10), at);
        QTest::newRow("ISO date, mask without tokens") << "2015-02-10" << "photo" << true
                                                       << QDateTime(QDate(2015, 2, 10), at);
        QTest::newRow("ISO date and time") << "2015-02-10T08:30:00" << "YYYY-MM-DD" << true
                                           << QDateTime(QDate(2015, 2, 10), QTime(8, 30));
        // A blank in place of the T between date and time is still read as ISO 8601.
        QTest::newRow("ISO with a blank") << "2015-02-10 08:30:00" << "YYYY" << true
                                          << QDateTime(QDate(2015, 2, 10), QTime(8, 30));
        // Each failing row returns false and leaves the date untouched: another field order with
        // no ISO form, an impossible day such as 31 February, a repeated token with two values,
        // text after the mask, plain words, and empty text.
        QTest::newRow("other order, no ISO") << "10.02.2015" << "YYYY-MM-DD" << false << given;
        QTest::newRow("no such day") << "31.02.2015" << "DD.MM.YYYY" << false << given;
        QTest::newRow("token twice, two values") << "01-02" << "DD-DD" << false << given;
        QTest::newRow("trailing text") << "2015-02-10 x" << "YYYY-MM-DD" << false << given;
        QTest::newRow("words") << "today" << "YYYY-MM-DD" << false << given;
        QTest::newRow("empty") << "" << "YYYY-MM-DD" << false << given;
    }
    // The starting date must equal given in parseDate_data, because failing rows compare it
    // unchanged and partial rows keep its fields.
    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, mask);
        QFETCH(bool, found);
        QFETCH(QDateTime, expected);
        QDateTime date(QDate(2020, 6, 15), QTime(9, 10, 11));
        QCOMPARE(mu::parseDate(text, mask, date), found);
        QCOMPARE(date, expected);
    }

    // The extension is the text after the last dot of the last path component only: a dotted
    // folder gives none, a dot file's whole name counts (.profile gives profile), a trailing dot
    // or an empty path gives empty text, and archive.tar.gz gives only gz.
    void getFileExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two dots") << QStringLiteral("/docs/report.final.doc") << QStringLiteral("doc");
        QTest::newRow("dot file") << QStringLiteral("/home/u/.profile") << QStringLiteral("profile");
        QTest::newRow("ends in a dot") << QStringLiteral("/docs/notes.") << QString();
        QTest::newRow("no dot") << QStringLiteral("/docs/README") << QString();
        QTest::newRow("dotted folder") << QStringLiteral("/a.b/README") << QString();
        QTest::newRow("archive") << QStringLiteral("archive.tar.gz") << QStringLiteral("gz");
        QTest::newRow("two dots in a row") << QStringLiteral("a..b") << QStringLiteral("b");
        QTest::newRow("no item") << QString() << QString();
    }
    void getFileExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(mu::getFileExtension(path), expected);
    }

    // The rows show ValidateEntry false for text holding a colon, and for Holiday <2012> though a
    // lone < passes, while CorrectEntry turns colons and slashes into hyphens and removes control
    // characters (C0 ones, NUL padding, DEL and U+0080 to U+009F) but keeps the neighbouring ~ and
    // the no-break space U+00A0; a slash does not make an entry invalid.
    void entryChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("corrected");
        QTest::newRow("empty") << QString() << true << QString();
        QTest::newRow("plain") << QStringLiteral("Holiday <2012>") << false << QStringLiteral("Holiday <2012>");
        QTest::newRow("less-than only") << QStringLiteral("<") << true << QStringLiteral("<");
        QTest::newRow("time") << QStringLiteral("08:05:03") << false << QStringLiteral("08-05-03");
        QTest::newRow("no colon") << QStringLiteral("Canon EOS") << true << QStringLiteral("Canon EOS");
        QTest::newRow("slash of a tag") << QStringLiteral("AC/DC") << true << QStringLiteral("AC-DC");
        QTest::newRow("control characters") << QStringLiteral("Line\none\ttwo\x01") << true
                                            << QStringLiteral("Lineonetwo");
        QTest::newRow("NUL padding") << QString::fromUtf8("Title\0\0", 7) << true << QStringLiteral("Title");
        QTest::newRow("C1 control characters, not their neighbours")
            << QString::fromUtf16(u"~\u0080a\u0085b\u009F\u00A0") << true << QString::fromUtf16(u"~ab\u00A0");
        QTest::newRow("DEL, not its neighbour") << QString::fromUtf16(u"Back\u007F~up") << true
                                                << QStringLiteral("Back~up");
    }
    // ValidateEntry is checked first because CorrectEntry changes text in place.
    void entryChecks()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, corrected);
        QCOMPARE(modProgramSpecific::ValidateEntry(text), valid);
        modProgramSpecific::CorrectEntry(text);
        QCOMPARE(text, corrected);
    }

    // With XDG_DATA_HOME set to a fresh temporary folder before doOrvask, application data and
    // preferences are that folder itself, and the program folder is its Quendrel subfolder, which
    // does not exist until getProgramFolder creates it on the first call; the second call returns
    // the same path.
    void foldersFollowTheDataHome()
    {
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        modDoOrvask::doOrvask();
        QCOMPARE(mu::getApplicationData(), data.path());
        QCOMPARE(mu::getPreferences(), data.path());
        const QString program = data.filePath(QStringLiteral("Quendrel"));
        QVERIFY(!QFileInfo::exists(program));
        QCOMPARE(mu::getProgramFolder(), program);
        QVERIFY(QFileInfo(program).isDir());
        QCOMPARE(mu::getProgramFolder(), program);
    }

    // Now must give a valid local time lying between two currentDateTime readings taken around the
    // call.
    void nowIsTheLocalTime()
    {
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = mu::Now();
        QVERIFY(now.isValid());
        QCOMPARE(now.timeSpec(), Qt::LocalTime);
        QVERIFY(now >= before && now <= QDateTime::currentDateTime());
    }
};

// QTEST_GUILESS_MAIN builds a main with a QCoreApplication, enough for these checks, none of which
// make widgets.
QTEST_GUILESS_MAIN(UsefulFunctionsTest)
#include "tst_usefulfunctions.moc"
