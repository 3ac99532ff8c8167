// The photo-tag and the audio-tag dialogs: their design state, the tag list that the Before
// list's first row gives each of them (nothing, a photo, an MP3, a folder, a missing item, a
// file with no tags, a path that names no item, a damaged file, a reader that fails), the
// audio field names and their order, Insert, "Get Tags", the silent refusal of ":" and ">",
// the position buttons, Cancel and the close box, a fresh instance per run, the real modal run,
// keys pressed right after opening, and the texts of every shipped language.

#include "DialogTesting.h"
#include "ScriptedInteraction.h"
#include "TestFolders.h"

#include "../metadata/audio/AudioFixtures.h"

#include "dialogs/msgBoxAudio.h"
#include "dialogs/msgBoxImage.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "metadata/photo/ExifInfo.h"
#include "platform/ListControl.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>
#include <sys/stat.h>

using audiofixtures::id3Frame;
using audiofixtures::id3Tag;

namespace {

const QStringList kPhotoDefaults{"Make", "Model", "XResolution", "YResolution", "DateTime"};
const QStringList kAudioDefaults{"Album", "Artist", "Title", "Track Number", "Year"};

TagDialog& tagDialog(QDialog& dialog)
{
    return static_cast<TagDialog&>(dialog);
}

// The dialog of a row: "photo" or "audio"; made by its accessor, which runs its opening.
TagDialog* dialogOf(const QString& which)
{
    if (which == QLatin1String("photo"))
        return msgBoxImage::instance();
    return msgBoxAudio::instance();
}

QStringList rowsOf(const QComboBox* combo)
{
    QStringList rows;
    for (int row = 0; row < combo->count(); ++row)
        rows << combo->itemText(row);
    return rows;
}

// An ID3v2.3 text frame with ISO-8859-1 text.
QByteArray textFrame(const QByteArray& id, const QByteArray& text)
{
    return id3Frame(3, id, '\0' + text);
}

// An MP3 with the given ID3v2.3 frames: the tag, then an MPEG audio frame header and silence.
QByteArray mp3(const QByteArray& frames)
{
    return id3Tag(3, frames, 16) + QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(600, '\0');
}

// Sets the hook through which the tag readers give other threads a turn; an empty function
// removes it.
void setReaderYield(std::function<void()> yield)
{
    metadata::setYieldFunction(std::move(yield));
}

} // namespace

class TagDialogsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<frmMain> window;
    QTemporaryDir dir;
    QString photo;     // a JPEG with Exif data, written by exiftool
    QString song;      // an MP3 with an ID3v2.3 tag
    QString text;      // a file with no tags of any kind
    QString folder;
    QString fifo;      // a named pipe that nothing writes to: opening it must not wait

    QString pathOf(const char* name) const
    {
        return dir.filePath(QString::fromUtf8(name));
    }

    // The Before list's rows, first row first.
    void setBefore(const QStringList& paths)
    {
        window->lstBefore->DeleteAllRows();
        for (const QString& path : paths)
            window->lstBefore->AddRow(path);
    }

    QString write(const char* name, const QByteArray& bytes)
    {
        const QString path = pathOf(name);
        if (!testsupport::writeFile(path, bytes))
            return {};
        return path;
    }

    // The song's field names in their fixed order, then its frame ids in file order.
    static QStringList songTags()
    {
        return {"Artist", "Album", "Track Number", "Title", "Genre", "Track Count", "Year",
                "TPE1", "TALB", "TRCK", "TIT2", "TCON", "TYER"};
    }

private slots:
    void initTestCase()
    {
        testsupport::startLanguages();
        QVERIFY(dir.isValid());
        window = std::make_unique<frmMain>();
        window->bAutoTest = false;

        const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
        QVERIFY2(!exiftool.isEmpty(), "exiftool makes the photo fixture (tools/deps.sh test)");
        photo = pathOf("photo.jpg");
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(photo, "JPEG"));
        QProcess p;
        p.start(exiftool, {"-q", "-overwrite_original", "-Make=Zorvane Labs", "-Model=Test Cam",
                           "-DateTimeOriginal=2010:05:14 08:30:00", "-ExposureTime=1/125", photo});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);

        song = write("song.mp3", mp3(textFrame("TPE1", "Band") + textFrame("TALB", "Record")
                                     + textFrame("TRCK", "3/12") + textFrame("TIT2", "Song")
                                     + textFrame("TCON", "Jazz") + textFrame("TYER", "1999")));
        text = write("notes.txt", "plain text, no tags of any kind\n");
        folder = pathOf("folder");
        QVERIFY(QDir().mkpath(folder));
        fifo = pathOf("pipe.mp3");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!song.isEmpty() && !text.isEmpty());
    }

    void cleanupTestCase()
    {
        window.reset();
    }

    void cleanup()
    {
        // No dialog outlives its test.
        setReaderYield({});
        if (TagDialog* d = msgBoxImage::existing())
            d->close();
        if (TagDialog* d = msgBoxAudio::existing())
            d->close();
        testsupport::turnEventLoop();
        setBefore({});
    }

    void accessorAloneGivesTheDesignedDialog_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("key");
        QTest::newRow("photo") << QStringLiteral("photo") << QStringLiteral("msgBoxImage");
        QTest::newRow("audio") << QStringLiteral("audio") << QStringLiteral("msgBoxAudio");
    }
    void accessorAloneGivesTheDesignedDialog()
    {
        QFETCH(QString, which);
        QFETCH(QString, key);
        TagDialog* d = dialogOf(which);
        QCOMPARE(d->objectName(), key);
        QCOMPARE(d->windowKey(), key);
        QCOMPARE(d->size(), QSize(600, 268));
        QCOMPARE(d->minimumSize(), d->maximumSize());
        QCOMPARE(d->windowTitle(), QStringLiteral("Untitled"));
        QCOMPARE(testsupport::controlOrder(d),
                 QStringList({"GroupBox2", "cmbTags", "cmdInsert", "PushButton2", "lblFormat", "txtFormat",
                              "GroupBox1", "radPos", "radPos#1", "cmdOK", "cmdCancel"}));
        QCOMPARE(d->GroupBox2->title(), QStringLiteral("Select Tags"));
        QCOMPARE(d->cmdInsert->text(), QStringLiteral("Insert"));
        QCOMPARE(d->PushButton2->text(), QStringLiteral("Get Tags"));
        QCOMPARE(d->lblFormat->text(), QStringLiteral("Format:"));
        QCOMPARE(d->GroupBox1->title(), QStringLiteral("Position"));
        QCOMPARE(d->radPos[0]->text(), QStringLiteral("Prefix"));
        QCOMPARE(d->radPos[1]->text(), QStringLiteral("Suffix"));
        QVERIFY(!d->radPos[0]->isChecked() && d->radPos[1]->isChecked());
        QCOMPARE(d->iNumPos, 1);
        QCOMPARE(d->txtFormat->text(), QString());
        // The tag controls sit in "Select Tags", the position buttons in "Position".
        for (QWidget* control : std::initializer_list<QWidget*>{d->cmbTags, d->cmdInsert, d->PushButton2,
                                                                 d->lblFormat, d->txtFormat})
            QCOMPARE(control->parentWidget(), static_cast<QWidget*>(d->GroupBox2));
        QCOMPARE(d->radPos[1]->parentWidget(), static_cast<QWidget*>(d->GroupBox1));
        // The tag list takes any typed name, and typing neither completes nor adds a row.
        QVERIFY(d->cmbTags->isEditable());
        QCOMPARE(d->cmbTags->completer(), nullptr);
        QCOMPARE(d->cmbTags->insertPolicy(), QComboBox::NoInsert);
        for (QPushButton* button : {d->cmdInsert, d->PushButton2, d->cmdOK, d->cmdCancel})
            QVERIFY(!button->isDefault() && !button->autoDefault());
        // The tag dialogs' opening gives no control the focus: the dialog keeps it.
        QCOMPARE(d->focusWidget(), d);
    }

    // What the Before list's first row gives each dialog when it opens.
    void openingReadsTheFirstRow_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("tags");
        const QString missing = pathOf("gone.jpg");
        QStringList photoTags; // the photo reader's keys, in its order
        {
            metadata::ExifInfo reader;
            reader.ProcessFile(photo);
            for (int index = 0; index < reader.ExifDict.count(); ++index)
                photoTags << reader.ExifDict.key(index);
        }
        QVERIFY(photoTags.mid(0, 2) == QStringList({"Make", "Model"}) && photoTags.contains("DateTimeOriginal")
                && photoTags.contains("ExposureTime"));

        QTest::newRow("photo, no rows") << QStringLiteral("photo") << QStringList() << kPhotoDefaults;
        QTest::newRow("photo, a JPEG") << QStringLiteral("photo") << QStringList{photo} << photoTags;
        QTest::newRow("photo, an MP3") << QStringLiteral("photo") << QStringList{song} << kPhotoDefaults;
        QTest::newRow("photo, a folder") << QStringLiteral("photo") << QStringList{folder} << kPhotoDefaults;
        QTest::newRow("photo, a named pipe") << QStringLiteral("photo") << QStringList{fifo} << kPhotoDefaults;
        QTest::newRow("photo, a missing file") << QStringLiteral("photo") << QStringList{missing} << kPhotoDefaults;
        QTest::newRow("photo, no tags") << QStringLiteral("photo") << QStringList{text} << kPhotoDefaults;
        QTest::newRow("photo, a relative path") << QStringLiteral("photo") << QStringList{"photo.jpg", photo} << QStringList();
        QTest::newRow("photo, an empty path") << QStringLiteral("photo") << QStringList{"", photo} << QStringList();
        QTest::newRow("photo, first row only") << QStringLiteral("photo") << QStringList{missing, photo} << kPhotoDefaults;

        QTest::newRow("audio, no rows") << QStringLiteral("audio") << QStringList() << kAudioDefaults;
        QTest::newRow("audio, a JPEG") << QStringLiteral("audio") << QStringList{photo} << QStringList();
        QTest::newRow("audio, an MP3") << QStringLiteral("audio") << QStringList{song} << songTags();
        QTest::newRow("audio, a folder") << QStringLiteral("audio") << QStringList{folder} << QStringList();
        QTest::newRow("audio, a named pipe") << QStringLiteral("audio") << QStringList{fifo} << QStringList();
        QTest::newRow("audio, a missing file") << QStringLiteral("audio") << QStringList{missing} << kAudioDefaults;
        QTest::newRow("audio, no tags") << QStringLiteral("audio") << QStringList{text} << QStringList();
        QTest::newRow("audio, a relative path") << QStringLiteral("audio") << QStringList{"song.mp3", song} << QStringList();
        QTest::newRow("audio, an empty path") << QStringLiteral("audio") << QStringList{"", song} << QStringList();
        QTest::newRow("audio, first row only") << QStringLiteral("audio") << QStringList{text, song} << QStringList();
    }
    void openingReadsTheFirstRow()
    {
        QFETCH(QString, which);
        QFETCH(QStringList, before);
        QFETCH(QStringList, tags);
        setBefore(before);
        // Which row the user selected plays no part.
        if (window->lstBefore->ListCount() > 1)
            window->lstBefore->setSelected(1, true);
        TagDialog* d = dialogOf(which);
        QCOMPARE(rowsOf(d->cmbTags), tags);
        QCOMPARE(d->cmbTags->currentIndex(), tags.isEmpty() ? -1 : 0);
        QCOMPARE(d->cmbTags->currentText(), tags.value(0));
    }

    // The audio field names a recognised file offers, then its own tag ids.
    void audioNamesFollowTheFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("tags");
        // No artist, no year, track 0 of 12: a title and a track count only.
        QTest::newRow("title and track count")
            << QStringLiteral("a.mp3") << mp3(textFrame("TIT2", "Song") + textFrame("TRCK", "0/12"))
            << QStringList{"Title", "Track Count", "TIT2", "TRCK"};
        // No title tag: the reader's title comes from the file's name.
        QTest::newRow("title from the name") << QStringLiteral("my_song-01.mp3") << mp3(textFrame("TPE1", "Band"))
                                             << QStringList{"Artist", "Title", "TPE1"};
        // Every number but 0 counts, negative ones too.
        QTest::newRow("negative numbers")
            << QStringLiteral("b.mp3") << mp3(textFrame("TPOS", "-1/-2") + textFrame("TENC", "enc"))
            << QStringList{"Title", "Disk Count", "Disk Number", "Encoder Used", "TPOS", "TENC"};
        // A title of blanks (the reader's title comes from the name "_.mp3") counts as a value.
        QTest::newRow("title of blanks") << QStringLiteral("_.mp3") << mp3({}) << QStringList{"Title"};
        // A tag id spelled like a field name is listed again.
        QTest::newRow("id equal to a name") << QStringLiteral("c.mp3") << mp3(textFrame("TYER", "2001") + textFrame("Year", "x"))
                                            << QStringList{"Title", "Year", "TYER", "Year"};
        // The name ".mp3" leaves no title, and the tag has no frame: nothing at all is found.
        QTest::newRow("nothing found") << QStringLiteral(".mp3") << mp3({}) << kAudioDefaults;
        // An ID3v1 tag at the end of the file.
        QTest::newRow("ID3v1")
            << QStringLiteral("old.mp3")
            << QByteArray(200, '\0') + audiofixtures::id3v1("Old", "Band", "", "1980", "", 4, 17)
            << QStringList{"Artist", "Track Number", "Title", "Genre", "Year"};
    }
    void audioNamesFollowTheFields()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, tags);
        const QString path = write(name.toUtf8().constData(), bytes);
        QVERIFY(!path.isEmpty());
        setBefore({path});
        msgBoxAudio* d = msgBoxAudio::instance();
        QCOMPARE(rowsOf(d->cmbTags).join(QLatin1Char('|')), tags.join(QLatin1Char('|')));
        QCOMPARE(d->cmbTags->currentText(), tags.value(0));
    }

    // A damaged file as the first row: the reader takes what it can and the dialog opens.
    void damagedFileOpensNormally()
    {
        const QByteArray jpeg = testsupport::readFile(photo);
        const qsizetype exif = jpeg.indexOf("Exif");
        QVERIFY(exif > 0);
        const QString cutPhoto = write("cut.jpg", jpeg.left(exif + 40));
        const QByteArray tagged = mp3(textFrame("TPE1", "Band") + textFrame("TIT2", "A long title"));
        const QString cutSong = write("cut.mp3", tagged.left(tagged.indexOf("A long") + 3));
        // A tag whose frame claims far more bytes than the file holds.
        const QString hugeFrame =
            write("huge.mp3", id3Tag(3, QByteArray("TPE1") + audiofixtures::be32(0x7FFFFFF0) + QByteArray(2, '\0') + "x"));

        for (const QString& path : {cutPhoto, cutSong, hugeFrame}) {
            setBefore({path});
            ScriptedInteraction seam;
            QStringList photoTags;
            QStringList audioTags;
            seam.dialogAnswers.enqueue([&](QDialog& dialog) {
                photoTags = rowsOf(tagDialog(dialog).cmbTags);
                tagDialog(dialog).cmdInsert->click();
                tagDialog(dialog).cmdOK->click();
                return dialog.result();
            });
            seam.dialogAnswers.enqueue([&](QDialog& dialog) {
                audioTags = rowsOf(tagDialog(dialog).cmbTags);
                tagDialog(dialog).cmdOK->click();
                return dialog.result();
            });
            const QStringList photoResult = msgBoxImage::instance()->RunDialog("Photo tags", "", 1);
            QCOMPARE(photoResult.size(), 2);
            QCOMPARE(photoResult.at(0), QStringLiteral("[") + photoTags.value(0) + QStringLiteral("]"));
            QVERIFY(!photoTags.isEmpty());
            QCOMPARE(msgBoxAudio::instance()->RunDialog("Audio tags", "", 0), QStringList({"", "0"}));
            if (path == cutSong)
                QCOMPARE(audioTags.mid(0, 2), QStringList({"Artist", "Title"}));
            QVERIFY(seam.messages.isEmpty());
        }
    }

    // A reader that fails while the list is filled: the audio dialog treats the file as one it
    // does not recognise.
    void failingReaderLeavesTheAudioList()
    {
        setBefore({song});
        setReaderYield([] { throw std::runtime_error("the disk went away"); });
        msgBoxAudio* d = msgBoxAudio::instance();
        QCOMPARE(rowsOf(d->cmbTags), QStringList());
        setReaderYield({});

        ScriptedInteraction seam;
        seam.openAnswers.enqueue({song});
        seam.openAnswers.enqueue({song});
        d->PushButton2_Action();
        QCOMPARE(rowsOf(d->cmbTags), songTags());
        d->cmbTags->setCurrentIndex(3);
        setReaderYield([] { throw std::runtime_error("the disk went away"); });
        d->PushButton2_Action();
        QCOMPARE(rowsOf(d->cmbTags), songTags());
        QCOMPARE(d->cmbTags->currentIndex(), 0);
    }

    void insertAppendsTokens_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("chosen");     // the row chosen before the presses; -1 none
        QTest::addColumn<QString>("typed");  // typed over the combo box's text when not null
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("after"); // the combo box's text afterwards
        QTest::newRow("three on the defaults") << QStringLiteral("") << 0 << QString() << 3
                                               << QStringLiteral("[Make].[Model].[XResolution]") << QStringLiteral("YResolution");
        QTest::newRow("from Model") << QStringLiteral("") << 1 << QString() << 1 << QStringLiteral("[Model]") << QStringLiteral("XResolution");
        QTest::newRow("a blank is a format") << QStringLiteral(" ") << 0 << QString() << 1 << QStringLiteral(" .[Make]") << QStringLiteral("Model");
        QTest::newRow("last row stays") << QStringLiteral("x") << 4 << QString() << 2 << QStringLiteral("x.[DateTime].[DateTime]") << QStringLiteral("DateTime");
        QTest::newRow("typed name") << QStringLiteral("") << 1 << QStringLiteral("Orientation") << 1 << QStringLiteral("[Orientation]") << QStringLiteral("XResolution");
        QTest::newRow("typed on the last row") << QStringLiteral("") << 4 << QStringLiteral("Own") << 2 << QStringLiteral("[Own].[Own]") << QStringLiteral("Own");
        QTest::newRow("empty text") << QStringLiteral("a") << 0 << QStringLiteral("") << 1 << QStringLiteral("a.[]") << QStringLiteral("Model");
        QTest::newRow("no chosen row") << QStringLiteral("") << -1 << QStringLiteral("Lens") << 1 << QStringLiteral("[Lens]") << QStringLiteral("Make");
    }
    void insertAppendsTokens()
    {
        QFETCH(QString, format);
        QFETCH(int, chosen);
        QFETCH(QString, typed);
        QFETCH(int, presses);
        QFETCH(QString, result);
        QFETCH(QString, after);
        msgBoxImage* d = msgBoxImage::instance();
        QCOMPARE(rowsOf(d->cmbTags), kPhotoDefaults);
        d->cmbTags->setCurrentIndex(chosen);
        if (!typed.isNull()) {
            d->cmbTags->lineEdit()->selectAll();
            QTest::keyClick(d->cmbTags->lineEdit(), Qt::Key_Backspace);
            QTest::keyClicks(d->cmbTags->lineEdit(), typed);
        }
        d->txtFormat->setText(format);
        // The token goes at the end, wherever the insertion point is.
        d->txtFormat->setCursorPosition(0);
        for (int press = 0; press < presses; ++press)
            QTest::mouseClick(d->cmdInsert, Qt::LeftButton);
        QCOMPARE(d->txtFormat->text(), result);
        QCOMPARE(d->cmbTags->currentText(), after);
    }

    // With no rows in the list a typed name is inserted as it is.
    void insertTakesATypedNameOnAnEmptyList()
    {
        setBefore({folder});
        msgBoxAudio* d = msgBoxAudio::instance();
        QCOMPARE(d->cmbTags->count(), 0);
        d->cmdInsert->click();
        QCOMPARE(d->txtFormat->text(), QStringLiteral("[]"));
        d->txtFormat->clear();
        QTest::keyClicks(d->cmbTags->lineEdit(), QStringLiteral("Artist"));
        d->cmdInsert->click();
        QCOMPARE(d->txtFormat->text(), QStringLiteral("[Artist]"));
        QCOMPARE(d->cmbTags->currentText(), QStringLiteral("Artist"));
    }

    void getTagsReplacesTheList()
    {
        ScriptedInteraction seam;
        msgBoxImage* photoDialog = msgBoxImage::instance();
        photoDialog->txtFormat->setText(QStringLiteral("[Make]"));
        photoDialog->radPos[0]->click();
        // Cancelled: nothing changes.
        photoDialog->cmbTags->setCurrentIndex(2);
        photoDialog->PushButton2_Action();
        QCOMPARE(rowsOf(photoDialog->cmbTags), kPhotoDefaults);
        QCOMPARE(photoDialog->cmbTags->currentIndex(), 2);
        // A photo gives its tags; a file with none gives the defaults again.
        seam.openAnswers.enqueue({photo});
        photoDialog->PushButton2_Action();
        QCOMPARE(photoDialog->cmbTags->currentText(), QStringLiteral("Make"));
        QVERIFY(rowsOf(photoDialog->cmbTags).contains(QStringLiteral("DateTimeOriginal")));
        seam.openAnswers.enqueue({text});
        photoDialog->PushButton2_Action();
        QCOMPARE(rowsOf(photoDialog->cmbTags), kPhotoDefaults);
        // The format and the position stay.
        QCOMPARE(photoDialog->txtFormat->text(), QStringLiteral("[Make]"));
        QCOMPARE(photoDialog->iNumPos, 0);

        msgBoxAudio* audioDialog = msgBoxAudio::instance();
        QCOMPARE(rowsOf(audioDialog->cmbTags), kAudioDefaults);
        seam.openAnswers.enqueue({song});
        audioDialog->PushButton2_Action();
        QCOMPARE(rowsOf(audioDialog->cmbTags), songTags());
        // A file the audio reader does not recognise keeps the list and chooses its first row.
        audioDialog->cmbTags->setCurrentIndex(4);
        seam.openAnswers.enqueue({text});
        audioDialog->PushButton2_Action();
        QCOMPARE(rowsOf(audioDialog->cmbTags), songTags());
        QCOMPARE(audioDialog->cmbTags->currentIndex(), 0);
        QCOMPARE(audioDialog->cmbTags->currentText(), QStringLiteral("Artist"));

        // One file of any type.
        QCOMPARE(seam.openRequests.size(), 5);
        for (const platform::OpenRequest& request : seam.openRequests)
            QVERIFY(!request.multiple && !request.foldersToo && request.nameFilters.isEmpty());
    }

    void okIgnoresReservedCharactersSilently_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("refused");
        QTest::newRow("photo, colon") << QStringLiteral("photo") << QStringLiteral("[Make]:x");
        QTest::newRow("photo, greater") << QStringLiteral("photo") << QStringLiteral(">");
        QTest::newRow("audio, colon") << QStringLiteral("audio") << QStringLiteral(":");
        QTest::newRow("audio, greater") << QStringLiteral("audio") << QStringLiteral("[Album] > [Title]");
    }
    void okIgnoresReservedCharactersSilently()
    {
        QFETCH(QString, which);
        QFETCH(QString, refused);
        ScriptedInteraction seam;
        bool stayedOpen = false;
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            TagDialog& d = tagDialog(dialog);
            d.txtFormat->setText(refused);
            d.cmdOK->click();
            d.cmdOK->click();
            stayedOpen = !d.hasEnded();
            d.cmdCancel->click();
            return d.result();
        });
        QCOMPARE(dialogOf(which)->RunDialog(QStringLiteral("t"), QString(), 1), QStringList());
        QVERIFY(stayedOpen);
        QVERIFY(seam.messages.isEmpty());
    }

    void okReturnsFormatAndPosition_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("position");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("result");
        QTest::newRow("photo, as the add passes it") << QStringLiteral("photo") << QStringLiteral("") << 1 << QList<int>{} << QStringList{"", "1"};
        QTest::newRow("photo, prefix kept") << QStringLiteral("photo") << QStringLiteral(" [Make] ") << 0 << QList<int>{} << QStringList{" [Make] ", "0"};
        QTest::newRow("photo, Prefix then Suffix") << QStringLiteral("photo") << QStringLiteral("a<b") << 1 << QList<int>{0, 1} << QStringList{"a<b", "1"};
        QTest::newRow("audio, to the prefix") << QStringLiteral("audio") << QStringLiteral("[Title]") << 1 << QList<int>{0} << QStringList{"[Title]", "0"};
        QTest::newRow("audio, stored 7 counts as suffix") << QStringLiteral("audio") << QStringLiteral("") << 7 << QList<int>{} << QStringList{"", "1"};
    }
    void okReturnsFormatAndPosition()
    {
        QFETCH(QString, which);
        QFETCH(QString, format);
        QFETCH(int, position);
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, result);
        ScriptedInteraction seam;
        QString shown;
        seam.dialogAnswers.enqueue([&](QDialog& dialog) {
            TagDialog& d = tagDialog(dialog);
            shown = d.windowTitle() + QLatin1Char('|') + d.txtFormat->text() + QLatin1Char('|')
                    + (d.radPos[0]->isChecked() ? QStringLiteral("Prefix") : QStringLiteral("Suffix"));
            for (int index : clicks)
                d.radPos[index]->click();
            // Return and Escape do nothing of their own, in the field as in the tag list.
            for (QWidget* target : std::initializer_list<QWidget*>{d.txtFormat, d.cmbTags->lineEdit(), &d})
                for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
                    QTest::keyClick(target, key);
            if (d.hasEnded())
                return d.result();
            d.cmdOK->click();
            return d.result();
        });
        QCOMPARE(dialogOf(which)->RunDialog(QStringLiteral("Tags"), format, position), result);
        QCOMPARE(shown, QStringLiteral("Tags|%1|%2").arg(format, position == 0 ? "Prefix" : "Suffix"));
        QCOMPARE(seam.asked,
                 QStringList{QStringLiteral("dialog: ") + (which == "photo" ? "msgBoxImage" : "msgBoxAudio")});
    }

    void cancelAndCloseBoxReturnNothingAndTheNextRunStartsFresh()
    {
        setBefore({song});
        ScriptedInteraction seam;
        seam.openAnswers.enqueue({photo});
        seam.dialogAnswers.enqueue([](QDialog& dialog) {
            TagDialog& d = tagDialog(dialog);
            d.PushButton2_Action();
            d.cmdInsert->click();
            d.radPos[0]->click();
            d.cmdCancel->click();
            return d.result();
        });
        seam.dialogAnswers.enqueue([](QDialog& dialog) {
            tagDialog(dialog).cmdInsert->click();
            dialog.close();
            return dialog.result();
        });
        QCOMPARE(msgBoxImage::instance()->RunDialog(QStringLiteral("t"), QString(), 1), QStringList());
        QVERIFY(!msgBoxImage::existing());
        QCOMPARE(msgBoxAudio::instance()->RunDialog(QStringLiteral("t"), QString(), 1), QStringList());
        QVERIFY(!msgBoxAudio::existing());

        // The list "Get Tags" loaded went with the closed dialog; the first row is read anew.
        msgBoxImage* fresh = msgBoxImage::instance();
        QCOMPARE(rowsOf(fresh->cmbTags), kPhotoDefaults);
        QCOMPARE(fresh->txtFormat->text(), QString());
        QCOMPARE(fresh->iNumPos, 1);
        QVERIFY(fresh->radPos[1]->isChecked());
        setBefore({photo});
        fresh->close();
        testsupport::turnEventLoop();
        QVERIFY(rowsOf(msgBoxImage::instance()->cmbTags).contains(QStringLiteral("DateTimeOriginal")));
    }

    // The real modal run: exec, the real open-file dialog, mouse clicks.
    void desktopRun_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("result");
        QTest::newRow("photo") << QStringLiteral("photo") << QStringLiteral("photo") << QStringLiteral("[Make].[Model]");
        QTest::newRow("audio") << QStringLiteral("audio") << QStringLiteral("song") << QStringLiteral("[Artist].[Album]");
    }
    void desktopRun()
    {
        QFETCH(QString, which);
        QFETCH(QString, picked);
        QFETCH(QString, result);
        const QString file = picked == QLatin1String("photo") ? photo : song;
        setBefore({text});
        bool refusedWhileOpen = false;
        bool shown = false;
        QStringList listed;
        testsupport::onNextModal([&](QDialog& dialog) {
            TagDialog& d = tagDialog(dialog);
            shown = d.isVisible() && d.cmdInsert->isVisible() && d.cmbTags->isVisible() && d.txtFormat->isVisible();
            testsupport::onNextModal([&](QDialog& fileDialog) {
                auto* chooser = qobject_cast<QFileDialog*>(&fileDialog);
                if (!chooser)
                    return;
                // The path typed into the dialog's name field, as a user may.
                auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name)
                    return;
                name->setText(file);
                fileDialog.accept();
            });
            QTest::mouseClick(d.PushButton2, Qt::LeftButton);
            listed = rowsOf(d.cmbTags);
            QTest::mouseClick(d.cmdInsert, Qt::LeftButton);
            QTest::mouseClick(d.cmdInsert, Qt::LeftButton);
            d.txtFormat->setFocus();
            d.txtFormat->end(false);
            QTest::keyClicks(d.txtFormat, QStringLiteral(":"));
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
            refusedWhileOpen = d.isVisible() && !d.hasEnded();
            QTest::keyClick(d.txtFormat, Qt::Key_Backspace);
            testsupport::clickIndicator(d.radPos[0]);
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        });
        QCOMPARE(dialogOf(which)->RunDialog(QStringLiteral("Tags"), QString(), 1), QStringList({result, "0"}));
        QVERIFY(shown);
        QVERIFY(refusedWhileOpen);
        QVERIFY(listed.contains(picked == QLatin1String("photo") ? QStringLiteral("DateTimeOriginal")
                                                                 : QStringLiteral("TPE1")));

        testsupport::onNextModal([](QDialog& dialog) {
            QTest::mouseClick(tagDialog(dialog).cmdCancel, Qt::LeftButton);
        });
        QCOMPARE(dialogOf(which)->RunDialog(QStringLiteral("Tags"), QStringLiteral("[Year]"), 0), QStringList());
        QVERIFY(!msgBoxImage::existing() && !msgBoxAudio::existing());
    }

    // Right after opening the dialog itself holds the focus: a typed letter lands in no tag box
    // or format, Space presses no button, the arrows switch no position, and Tab moves into the
    // tag list.
    void keysRightAfterOpeningChangeNothing_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QString>("firstTag");
        QTest::newRow("photo") << QStringLiteral("photo") << QStringLiteral("msgBoxImage") << kPhotoDefaults.at(0);
        QTest::newRow("audio") << QStringLiteral("audio") << QStringLiteral("msgBoxAudio") << kAudioDefaults.at(0);
    }
    void keysRightAfterOpeningChangeNothing()
    {
        QFETCH(QString, which);
        QFETCH(QString, dialogName);
        QFETCH(QString, firstTag);
        setBefore({});
        testsupport::OpeningKeys seen;
        QString tagText;
        testsupport::pressKeysAtOpening(seen, [&](QDialog& dialog) {
            tagText = tagDialog(dialog).cmbTags->currentText();
            tagDialog(dialog).cmdOK->click();
        });
        QCOMPARE(dialogOf(which)->RunDialog(QStringLiteral("Tags"), QStringLiteral("[Year]"), 0),
                 QStringList({"[Year]", "0"}));
        QCOMPARE(seen.focusAtOpening, dialogName);
        QVERIFY(seen.stayedOpen);
        QCOMPARE(tagText, firstTag);
        QCOMPARE(seen.focusAfterTab, QStringLiteral("cmbTags"));
    }

    void textsFollowTheLanguageAndFit_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts"); // group, Insert, Get Tags, label, prefix, Cancel
        QTest::newRow("en") << QStringLiteral("English - English")
                            << QStringList{"Select Tags", "Insert", "Get Tags", "Format:", "Prefix", "Cancel"};
        QTest::newRow("de") << QStringLiteral("German - Deutsch")
                            << QStringList{"Tags auswählen", "Einfügen", "Tags lesen", "Format:", "Präfix", "Abbrechen"};
        QTest::newRow("fr") << QStringLiteral("French - Français")
                            << QStringList{"Choisir les balises", "Insérer", "Lire les balises", "Format :", "Préfixe",
                                           "Annuler"};
        QTest::newRow("es") << QStringLiteral("Spanish - Español")
                            << QStringList{"Seleccionar etiquetas", "Insertar", "Obtener etiquetas", "Formato:",
                                           "Prefijo", "Cancelar"};
    }
    void textsFollowTheLanguageAndFit()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        modLanguages::LoadLang(language);
        for (const QString& which : {QStringLiteral("photo"), QStringLiteral("audio")}) {
            TagDialog* d = dialogOf(which);
            QCOMPARE((QStringList{d->GroupBox2->title(), d->cmdInsert->text(), d->PushButton2->text(),
                                  d->lblFormat->text(), d->radPos[0]->text(), d->cmdCancel->text()}),
                     texts);
            // The tag list keeps its names.
            QCOMPARE(d->cmbTags->itemText(0), which == QLatin1String("photo") ? kPhotoDefaults.at(0)
                                                                              : kAudioDefaults.at(0));
            QCOMPARE(testsupport::clippedTexts(d), QStringList());
            d->close();
        }
        modLanguages::LoadLang(QStringLiteral("English - English"));
    }
};

QTEST_MAIN(TagDialogsTest)
#include "tst_tagdialogs.moc"
