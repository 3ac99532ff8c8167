// The HTML viewer shows the page text it is given and loads nothing a page names: a local
// picture named by file:// address, by absolute path, by a name relative to the working folder,
// as a table's background or as a style sheet, stays unread. A plain QTextBrowser
// shows them all: its document reads a file that loadResource leaves unanswered, and its picture
// handler loads a named file directly when the answer holds no picture.

#include "TestFolders.h"
#include "platform/HtmlViewer.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

namespace {

// True when the browser, drawn, shows a red pixel: the local picture is red.
bool showsRed(QTextBrowser& browser, const QString& html)
{
    browser.setHtml(html);
    browser.resize(300, 200);
    const QImage drawn = browser.grab().toImage();
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixel(x, y) == qRgb(255, 0, 0))
                return true;
        }
    }
    return false;
}

} // namespace

class HtmlViewerTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    QString picture;

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        picture = folder.filePath(QStringLiteral("local.png"));
        QImage local(20, 20, QImage::Format_RGB32);
        local.fill(Qt::red);
        QVERIFY(local.save(picture));
        QVERIFY(testsupport::writeFile(folder.filePath(QStringLiteral("red.css")),
                                       "p { background-color: #ff0000; }"));
        QVERIFY(QDir::setCurrent(folder.path()));
    }

    void localFilesNamedByAPageStayUnread_data()
    {
        QTest::addColumn<QString>("html"); // put into the page's body, or for a <link> its head
        QTest::newRow("file:// address") << QStringLiteral("<img src=\"file://%1\">").arg(picture);
        QTest::newRow("absolute path") << QStringLiteral("<img src=\"%1\">").arg(picture);
        QTest::newRow("relative name") << QStringLiteral("<img src=\"local.png\">");
        QTest::newRow("table background")
            << QStringLiteral("<table background=\"%1\" width=\"100\" height=\"50\"><tr><td>cell</td></tr></table>")
                   .arg(picture);
        QTest::newRow("style sheet") << QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"red.css\">");
    }

    void localFilesNamedByAPageStayUnread()
    {
        QFETCH(QString, html);
        const bool head = html.startsWith(QLatin1String("<link"));
        const QString page = QStringLiteral("<html><head>") + (head ? html : QString())
            + QStringLiteral("</head><body><p>shown text</p>") + (head ? QString() : html)
            + QStringLiteral("</body></html>");
        QTextBrowser plain;
        QVERIFY2(showsRed(plain, page), "a plain browser should show the local picture");
        platform::HtmlViewer viewer;
        QVERIFY(!showsRed(viewer, page));
        QVERIFY(viewer.toPlainText().contains(QStringLiteral("shown text")));
    }
};

QTEST_MAIN(HtmlViewerTest)
#include "tst_htmlviewer.moc"
