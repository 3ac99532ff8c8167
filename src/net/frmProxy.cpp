#include "net/frmProxy.h"

#include "app/WindowGeometry.h"
#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"
#include "lang/WindowTranslation.h"
#include "lang/modLanguages.h"
#include "net/AnswerDisplay.h"
#include "net/HttpFetch.h"
#include "net/ProxyPassword.h"
#include "platform/EventForwarder.h"
#include "platform/Form.h"
#include "platform/HtmlViewer.h"
#include "platform/Interaction.h"
#include "platform/SpellChecking.h"
#include "platform/UpDownArrows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

QPointer<frmProxy> theWindow;

constexpr QSize kDesignSize(666, 416);

QString caption(const char* key)
{
    return modLanguages::getCaption(QLatin1String(key));
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QLabel* makeLabel(frmProxy* window, QWidget* parent, const char* name, QRect design, const char* text,
                  Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter)
{
    auto* label = platform::makeControl<QLabel>(window, parent, name, design);
    label->setText(QString::fromUtf8(text));
    label->setAlignment(alignment);
    return label;
}

QGroupBox* makeGroup(frmProxy* window, QWidget* parent, const char* name, QRect design, const char* title)
{
    auto* group = platform::makeControl<QGroupBox>(window, parent, name, design);
    group->setTitle(QString::fromUtf8(title));
    return group;
}

// Shows a part of a page in the viewer, followed by a line, in plain text, that says how much
// is not shown.
void showPart(platform::HtmlViewer* viewer, const AnswerDisplay::Shown& shown)
{
    // Wrapping at word boundaries looks for a boundary along the rest of a word at every line
    // it wraps, so a run of thousands of characters with no blank takes a third of a second
    // to lay out in this narrow pane; such a page wraps anywhere, a fourth of that.
    viewer->setWordWrapMode(shown.longRun ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    viewer->setHtml(shown.text);
    if (shown.bytesNotShown == 0)
        return;
    // A block of its own with plain formats, outside whatever list or table the cut page ends in.
    QTextCursor end(viewer->document());
    end.movePosition(QTextCursor::End);
    end.insertBlock(QTextBlockFormat(), QTextCharFormat());
    end.insertText(AnswerDisplay::notShownLine(shown.bytesNotShown));
}

} // namespace

frmProxy* frmProxy::instance()
{
    if (!theWindow)
        new frmProxy();
    return theWindow;
}

frmProxy* frmProxy::existing()
{
    return theWindow;
}

frmProxy::frmProxy()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                           | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    theWindow = this;
    setAttribute(Qt::WA_DeleteOnClose);
    geometry = new modUsefulFunctions::WindowStateTracker(this, QString::fromLatin1(kWindowKey));
    Layout();
    CreateControls();
    Event_Open();
}

QRadioButton* frmProxy::rbProxy(int index) const
{
    return index >= 0 && index < static_cast<int>(rbProxy_.size()) ? rbProxy_[index] : nullptr;
}

void frmProxy::Layout()
{
    setObjectName(QStringLiteral("frmProxy"));
    setWindowTitle(QStringLiteral("Connection Settings"));
    // Not resizable; the window keeps its minimise and maximise buttons all the same.
    setFixedSize(kDesignSize);
}

void frmProxy::CreateControls()
{
    _CreateControls0();
    for (int index : {0, 1, 3}) {
        // Selecting a button, by a click or by the opening step, runs the mode change.
        connect(rbProxy_[index], &QRadioButton::toggled, this, [this, index](bool selected) {
            if (selected)
                rbProxy_Action(index);
        });
    }
    connect(UpDownArrows1, &platform::UpDownArrows::Up, this, &frmProxy::UpDownArrows1_Up);
    connect(UpDownArrows1, &platform::UpDownArrows::Down, this, &frmProxy::UpDownArrows1_Down);
    // Only the user's changes of the box store it; the mode change sets it without storing.
    connect(chkAuth, &QCheckBox::clicked, this, &frmProxy::chkAuth_Action);
    const std::array<std::pair<QLineEdit*, void (frmProxy::*)()>, 3> keyUps{{
        {txtServer, &frmProxy::txtServer_KeyUp},
        {txtPort, &frmProxy::txtPort_KeyUp},
        {txtUser, &frmProxy::txtUser_KeyUp},
    }};
    for (const auto& [field, handler] : keyUps) {
        forwardEvents(field, QEvent::KeyRelease, [this, handler = handler](QEvent&) {
            (this->*handler)();
            return false;
        });
    }
    txtPass->installEventFilter(this);
    connect(cmdGO, &QPushButton::clicked, this, &frmProxy::cmdGO_Action);
    // A timer of interval 0, not a posted call: it fires once the input and timers already
    // waiting have had their turn, where a posted call would run before them.
    pageTimer_ = new QTimer(this);
    pageTimer_->setSingleShot(true);
    pageTimer_->setInterval(0);
    connect(pageTimer_, &QTimer::timeout, this, &frmProxy::showTestPage);
}

void frmProxy::_CreateControls0()
{
    grpProxy = makeGroup(this, this, "grpProxy", {20, 14, 300, 382}, "Proxy Configuration");

    const std::array<std::pair<int, const char*>, 3> modes{{
        {0, "No proxy"},
        {1, "Auto-detect settings for this network"},
        {3, "Manual configuration:"},
    }};
    int top = 37;
    for (const auto& [index, text] : modes) {
        QRadioButton* button = platform::makeControl<QRadioButton>(this, grpProxy, "rbProxy", {29, top, 281, 20}, index);
        button->setText(QString::fromUtf8(text));
        rbProxy_[index] = button;
        top += 20;
    }

    grpManual = makeGroup(this, grpProxy, "grpManual", {29, 100, 281, 188}, "");
    grpManual->setEnabled(false);
    lblPassword = makeLabel(this, grpManual, "lblPassword", {33, 253, 100, 20}, "Password:");
    lblUsername = makeLabel(this, grpManual, "lblUsername", {33, 219, 100, 20}, "Username:");
    lblPort = makeLabel(this, grpManual, "lblPort", {81, 152, 44, 20}, "Port:");
    lblProxy = makeLabel(this, grpManual, "lblProxy", {33, 120, 92, 20}, "HTTP Proxy:");
    UpDownArrows1 = platform::makeControl<platform::UpDownArrows>(this, grpManual, "UpDownArrows1", {275, 152, 13, 23});
    chkAuth = platform::makeControl<QCheckBox>(this, grpManual, "chkAuth", {137, 187, 151, 20});
    chkAuth->setText(QStringLiteral("Use authentication"));
    txtServer = platform::makeControl<QLineEdit>(this, grpManual, "txtServer", {137, 120, 151, 22});
    txtPort = platform::makeControl<QLineEdit>(this, grpManual, "txtPort", {137, 152, 134, 22});
    txtUser = platform::makeControl<QLineEdit>(this, grpManual, "txtUser", {137, 217, 151, 22});
    txtPass = platform::makeControl<QLineEdit>(this, grpManual, "txtPass", {137, 253, 151, 22});
    txtPass->setEchoMode(QLineEdit::Password);
    txtStatus = makeLabel(this, grpProxy, "txtStatus", {29, 300, 281, 20}, "Proxy Status",
                          Qt::AlignLeft | Qt::AlignVCenter);

    grpTest = makeGroup(this, this, "grpTest", {332, 17, 314, 379}, "Connection Test");
    cmdGO = platform::makeControl<QPushButton>(this, grpTest, "cmdGO", {581, 37, 46, 22});
    cmdGO->setText(QStringLiteral("Go"));
    cmdGO->setAutoDefault(false);
    cmdGO->setDefault(false);
    lblURL = makeLabel(this, grpTest, "lblURL", {350, 38, 57, 20}, "URL:");
    HTMLViewer1 = platform::makeControl<platform::HtmlViewer>(this, grpTest, "HTMLViewer1", {350, 219, 277, 169});
    // A scroll bar that appeared when a long page arrives would narrow the viewer, and the whole
    // page would be laid out a second time.
    HTMLViewer1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtURL = platform::makeControl<QLineEdit>(this, grpTest, "txtURL", {419, 37, 150, 22});
    txtURL->setText(modOrvask::rbProxyTestURL);
    ta1 = platform::makeControl<QPlainTextEdit>(this, grpTest, "ta1", {350, 77, 277, 128});
    ta1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ta1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ta1->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    const QList<QWidget*> tabOrder{rbProxy_[0], rbProxy_[1], rbProxy_[3], txtServer, txtPort, chkAuth,
                                   txtUser, txtPass, txtURL, cmdGO, ta1, HTMLViewer1};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void frmProxy::Event_Open()
{
    modUsefulFunctions::AdjustButtons(this);
    modLanguages::translateForm(this, geometry->sFormName);
    platform::enableSpellChecking(ta1, modLanguages::strLangShort);
    geometry->load();
    const QString mode = modVantrel::getPrefsData(QStringLiteral("iProxy"), QStringLiteral("1"));
    // Any other stored text selects no mode and changes nothing.
    for (int index : {0, 1, 3}) {
        if (mode == QString::number(index))
            rbProxy_[index]->setChecked(true);
    }
}

void frmProxy::rbProxy_Action(int index)
{
    // A password typed and not stored yet would be lost to the fields' refill below.
    storePasswordIfChanged();
    modVantrel::savePrefsData(QStringLiteral("iProxy"), QString::number(index));
    const modUsefulFunctions::ProxySettings record = modUsefulFunctions::getProxySettings();

    // Filling or emptying the fields stores nothing: only key releases and clicks store.
    const auto showRecord = [&] {
        txtServer->setText(record.server);
        txtPort->setText(QString::number(record.port));
        chkAuth->setChecked(record.authenticate);
        txtUser->setText(record.user);
        txtPass->setText(record.password);
    };
    switch (index) {
    case 0:
        grpManual->setEnabled(false);
        txtStatus->setText(caption("MSG_PROXY02"));
        break;
    case 1:
        grpManual->setEnabled(false);
        if (record.useProxy) {
            txtStatus->setText(caption("MSG_PROXY03") + QStringLiteral(": ") + caption("MSG_PROXY01"));
            showRecord();
        } else {
            txtStatus->setText(caption("MSG_PROXY03") + QStringLiteral(": ") + caption("MSG_PROXY02"));
            txtServer->clear();
            txtPort->clear();
            txtUser->clear();
            txtPass->clear();
            chkAuth->setChecked(false);
        }
        break;
    case 3:
        grpManual->setEnabled(true);
        txtStatus->setText(caption("MSG_PROXY04") + QStringLiteral(": ") + caption("MSG_PROXY01"));
        showRecord();
        break;
    default:
        break;
    }
    passwordKnown_ = txtPass->text();
}

void frmProxy::stepPort(qint64 step)
{
    const QString text = txtPort->text();
    // No bounds: the port is stored as typed and converted only when a request is made.
    if (modUsefulFunctions::isNumeric(text))
        txtPort->setText(QString::number(qint64(modUsefulFunctions::cInt(text)) + step));
    modVantrel::savePrefsData(QStringLiteral("iProxyPort"), txtPort->text());
}

void frmProxy::UpDownArrows1_Down()
{
    stepPort(-1);
}

void frmProxy::UpDownArrows1_Up()
{
    stepPort(+1);
}

void frmProxy::chkAuth_Action()
{
    modVantrel::savePrefsData(QStringLiteral("bProxyAuth"), boolText(chkAuth->isChecked()));
}

void frmProxy::txtServer_KeyUp()
{
    modVantrel::savePrefsData(QStringLiteral("sProxyServer"), txtServer->text());
}

void frmProxy::txtPort_KeyUp()
{
    modVantrel::savePrefsData(QStringLiteral("iProxyPort"), txtPort->text());
}

void frmProxy::txtUser_KeyUp()
{
    modVantrel::savePrefsData(QStringLiteral("sProxyUser"), txtUser->text());
}

void frmProxy::txtPass_LostFocus(Qt::FocusReason reason)
{
    storePasswordIfChanged(reason == Qt::MouseFocusReason);
}

void frmProxy::storePasswordIfChanged(bool clickUnderWay)
{
    const QString password = txtPass->text();
    if (password == passwordKnown_)
        return;
    passwordKnown_ = password;
    const ProxyPassword::Kept kept = ProxyPassword::store(password);
    if (kept == ProxyPassword::Kept::InSettingsFile && !toldSettingsFile_) {
        toldSettingsFile_ = true;
        tellSettingsFileLater(clickUnderWay);
    }
}

// The word that the password went to the settings file waits until what the user is doing has
// been done. The field is left by the press of a click (on Go, say): a box opened then would
// take the click's release, and the click would do nothing. So after a press it waits for the
// release and for what the release sets off; otherwise it waits for the current event to end.
void frmProxy::tellSettingsFileLater(bool clickUnderWay)
{
    settingsFileNoticeDue_ = true;
    if (clickUnderWay) {
        noticeAwaitsRelease_ = true;
        qApp->installEventFilter(this);
    } else {
        QTimer::singleShot(0, this, &frmProxy::tellSettingsFileIfDue);
    }
}

void frmProxy::tellSettingsFileIfDue()
{
    // A message box of the connection test runs events before the test has ended; the test
    // gives the word when it ends.
    if (noticeAwaitsRelease_ || connectionTestRunning_)
        return;
    tellSettingsFile();
}

void frmProxy::tellSettingsFile()
{
    if (!settingsFileNoticeDue_)
        return;
    settingsFileNoticeDue_ = false;
    platform::messageBox(caption("MSG_PROXY05"));
}

void frmProxy::saveProxy()
{
    if (!rbProxy_[3]->isChecked())
        return;
    modVantrel::savePrefsData(QStringLiteral("sProxyServer"), txtServer->text());
    modVantrel::savePrefsData(QStringLiteral("iProxyPort"), txtPort->text());
    modVantrel::savePrefsData(QStringLiteral("bProxyAuth"), boolText(chkAuth->isChecked()));
    modVantrel::savePrefsData(QStringLiteral("sProxyUser"), txtUser->text());
    storePasswordIfChanged();
}

void frmProxy::cmdGO_Action()
{
    connectionTestRunning_ = true;
    saveProxy();
    ta1->clear();
    const QPointer<frmProxy> self(this);
    AnswerDisplay::Shown inLog;
    const QString page = modUsefulFunctions::getURLSource(txtURL->text(), ta1, 0, 30, nullptr, &inLog);
    // The user may have closed this window while the fetch's message box was open.
    if (!self)
        return;
    // The page is written and shown once the window has had its turn of events (the log is
    // painted, input and timers run): a long page takes a while to lay out, and right after the
    // fetch it would hold the window twice as long. A later test's page replaces this one's.
    pendingPage_ = page;
    pendingInLog_ = inLog;
    pageTimer_->start();
}

void frmProxy::showTestPage()
{
    const QString page = std::exchange(pendingPage_, QString());
    const AnswerDisplay::Shown inLog = std::exchange(pendingInLog_, AnswerDisplay::Shown());
    // The page reaches the viewer by way of the page file, as an earlier test's page does
    // when this one could be neither removed nor written.
    const QString pageFile = QDir(modUsefulFunctions::getProgramFolder()).filePath(QStringLiteral("temp.html"));
    QFile::remove(pageFile);
    qint64 partBytes = -1; // the bytes of the page file that hold the part the log shows
    {
        // Made anew: a file or link that appeared at the name meanwhile is not written through.
        QFile out(pageFile);
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Wrapped and encoded as it is written, a piece at a time: a page of many megabytes
            // is neither copied nor encoded whole into memory, which costs more than the writing.
            const bool wrap = !page.contains(QLatin1String("<html>"), Qt::CaseInsensitive);
            const QByteArray before = wrap ? QByteArrayLiteral("<html><body>") : QByteArray();
            bool whole = true;
            const auto put = [&out, &whole](const QByteArray& bytes) {
                whole = whole && out.write(bytes) == bytes.size();
            };
            put(before);
            QStringEncoder toUtf8(QStringEncoder::Utf8);
            constexpr qsizetype kPiece = 256 * 1024;
            for (qsizetype at = 0; whole && at < page.size(); at += kPiece)
                put(toUtf8(QStringView(page).sliced(at, std::min(kPiece, page.size() - at))));
            if (wrap)
                put(QByteArrayLiteral("</body></html>"));
            if (whole && out.flush()) {
                const QStringView part = QStringView(page).first(std::min(inLog.characters, page.size()));
                partBytes = before.size() + part.toUtf8().size();
            }
        }
    }
    QFile in(pageFile);
    if (in.open(QIODevice::ReadOnly)) {
        // The viewer shows the part of this test's answer that the log shows, in its page, and
        // says the log's count of the answer's bytes not shown: the page's wrapping and the
        // encoding of bytes that are not UTF-8 count for nothing. A page that this test could not
        // write is shown as any answer, by its own bytes.
        showPart(HTMLViewer1, partBytes >= 0
                                  ? AnswerDisplay::shownLines(in.read(partBytes), inLog.bytesNotShown)
                                  : AnswerDisplay::shownPart(in.read(AnswerDisplay::kShownBytes), in.size()));
        QTextCursor start = ta1->textCursor();
        start.setPosition(0);
        ta1->setTextCursor(start);
    }
    connectionTestRunning_ = false;
    tellSettingsFileIfDue();
}

// The window watches the password field itself rather than through an event forwarder: the
// focus leaves the field also while the window is being destroyed, and a filter of the window's
// own stops with the window's destruction, before its members go. While the word about the
// settings file waits for a click to end, it also watches the application's events for the
// release.
bool frmProxy::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtPass && event->type() == QEvent::FocusOut) {
        txtPass_LostFocus(static_cast<QFocusEvent*>(event)->reason());
    } else if (noticeAwaitsRelease_ && event->type() == QEvent::MouseButtonRelease) {
        // The release goes on to its widget, and what it sets off runs before the word.
        noticeAwaitsRelease_ = false;
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, &frmProxy::tellSettingsFileIfDue);
    }
    return QWidget::eventFilter(watched, event);
}

void frmProxy::closeEvent(QCloseEvent* event)
{
    storePasswordIfChanged();
    // The window goes: a word still due is given now.
    tellSettingsFile();
    geometry->save();
    event->accept();
}
