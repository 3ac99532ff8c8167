/*
 * Runs a single file-search window that adds the matching files of a chosen folder through the
 * main window's folder-add and shows the counts reported for its own request. instance() builds
 * the window on demand, and the constructor records it in theWindow, sizes it, builds and connects
 * the controls, then translates them. Browse sets fDir, and Search needs fDir, starts AddFolder
 * and waits until that request's counts arrive or the add stops. Closing clears theWindow at once
 * but postpones deletion, through searching_ and closeAfterSearch_, until a running search wait
 * has returned.
 */
#include "mainwindow/frmSearch.h"

#include "app/modUsefulFunctions.h"
#include "lang/WindowTranslation.h"
#include "lang/modLanguages.h"
#include "mainwindow/FileRow.h"
#include "mainwindow/frmMain.h"
#include "platform/Form.h"
#include "platform/Interaction.h"
#include "platform/Threads.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <optional>

namespace {

// Set by the constructor and cleared by the destructor or closeEvent, and read by instance() and
// existing().
frmSearch* theWindow = nullptr;

template <class T>
T* make(frmSearch* window, const char* name, int left, int top, int width, int height)
{
    auto* control = new T(window);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    platform::addControl(window, control);
    return control;
}

QLabel* makeLabel(frmSearch* w, const char* name, int left, int top, int width, int height,
                  const char* text, Qt::Alignment horizontal)
{
    auto* label = make<QLabel>(w, name, left, top, width, height);
    label->setText(QString::fromUtf8(text));
    label->setAlignment(horizontal | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QPushButton* makeButton(frmSearch* w, const char* name, int left, int top, int width, int height,
                        const char* caption)
{
    auto* button = make<QPushButton>(w, name, left, top, width, height);
    button->setText(QString::fromUtf8(caption));
    // Neither button is the default or cancel button: Return and Escape press neither.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

frmSearch* frmSearch::instance()
{
    // The constructor stores the new window in theWindow, so after a close has cleared it a fresh
    // window is built here.
    if (!theWindow)
        new frmSearch();
    return theWindow;
}

frmSearch* frmSearch::existing()
{
    return theWindow;
}

frmSearch::frmSearch()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    theWindow = this;
    Layout();
    CreateControls();
    Event_Open();
}

frmSearch::~frmSearch()
{
    // closeEvent may already have cleared theWindow, or a newer window may hold it, so only this
    // window's own entry is cleared.
    if (theWindow == this)
        theWindow = nullptr;
}

void frmSearch::Layout()
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("File Search"));
    setFixedSize(600, 157);
    // Centres the window on the available area, e.g. 1920x1040 at the origin: centre (960,520)
    // minus rect centre (299,78) puts the top-left at (661,442).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmSearch::CreateControls()
{
    txtStatus = makeLabel(this, "txtStatus", 6, 137, 482, 20, "", Qt::AlignLeft);
    Label1 = makeLabel(this, "Label1", 20, 14, 115, 20, "Search in:", Qt::AlignRight);
    txtDir = make<QLineEdit>(this, "txtDir", 147, 12, 298, 22);
    cmdBrowse = makeButton(this, "cmdBrowse", 457, 13, 123, 22, "Browse");
    Label2 = makeLabel(this, "Label2", 20, 49, 115, 20, "Find:", Qt::AlignRight);
    txtSearch = make<QLineEdit>(this, "txtSearch", 147, 47, 433, 22);
    txtSearch->setText(QStringLiteral("*.*"));
    txtExclude = make<QLineEdit>(this, "txtExclude", 147, 81, 433, 22);
    txtExclude->setPlaceholderText(QStringLiteral("*.ini,*.db,*.dat"));
    Label3 = makeLabel(this, "Label3", 20, 83, 115, 20, "Exclude:", Qt::AlignRight);
    cmdSearch = makeButton(this, "cmdSearch", 457, 115, 123, 22, "Search");

    // Labels take no focus, so Tab moves only through the chain set below.
    for (QLabel* label : {txtStatus, Label1, Label2, Label3})
        label->setFocusPolicy(Qt::NoFocus);
    QWidget::setTabOrder(txtDir, cmdBrowse);
    QWidget::setTabOrder(cmdBrowse, txtSearch);
    QWidget::setTabOrder(txtSearch, txtExclude);
    QWidget::setTabOrder(txtExclude, cmdSearch);

    connect(cmdBrowse, &QPushButton::clicked, this, &frmSearch::cmdBrowse_Action);
    connect(cmdSearch, &QPushButton::clicked, this, &frmSearch::cmdSearch_Action);
}

void frmSearch::Event_Open()
{
    modUsefulFunctions::AdjustButtons(this);
    modLanguages::translateForm(this, QString::fromLatin1(kWindowKey));
}

void frmSearch::cmdBrowse_Action()
{
    const frmMain* main = frmMain::existing();
    // fDir takes the dialog's result even when it is empty, which clears the folder Search uses
    // while txtDir keeps showing the previous path.
    fDir = platform::interaction().selectFolder(frmMain::folderAddDialog(main ? main->lastFolder : QString()));
    if (!fDir.isEmpty())
        txtDir->setText(fDir);
}

void frmSearch::cmdSearch_Action()
{
    using modLanguages::getCaption;
    // Only a folder picked with Browse counts, and text typed into txtDir is never read.
    if (fDir.isEmpty()) {
        txtStatus->setText(getCaption(QStringLiteral("MSG_SEARCHERR")));
        return;
    }
    // A click that arrives while an earlier search is still waiting fails the guard and returns at
    // once.
    platform::ReentryGuard guard(searching_);
    if (!guard)
        return;
    txtStatus->setText(getCaption(QStringLiteral("MSG_SEARCHING")) + QStringLiteral("..."));

    // A QPointer lets the wait condition notice if the main window is destroyed during the wait.
    QPointer<frmMain> main = frmMain::instance();
    main->mAdded = -1;
    main->mDupes = 0;
    quint64 mine = 0;
    std::optional<filerow::AddCounts> counts;
    // The handler keeps only the counts whose request id equals the one AddFolder returns into
    // mine and ignores reports for other requests.
    const QMetaObject::Connection finished =
        connect(main, &frmMain::folderAddFinished, this,
                [&](quint64 request, qint32 added, qint32 duplicates, qint32 leftOut, qint32 unreadable) {
                    if (request == mine)
                        counts = filerow::AddCounts{added, duplicates, leftOut, unreadable};
                });
    mine = main->AddFolder(fDir, txtSearch->text(), txtExclude->text());
    // The wait also ends when the thread stops without reporting this request (it was
    // killed), so it never hangs.
    platform::waitUntil([&] {
        // The wait ends on this request's counts, on the main window going away, when the request
        // is no longer pending, or when the add thread stops running.
        return counts || !main || !main->folderAddPending(mine)
               || main->thrAddFolder->State() != platform::ThreadState::Running;
    });
    // The handler captures locals by reference, so it must be disconnected before they go out of
    // scope.
    disconnect(finished);

    // With no counts reported, a default AddCounts is shown.
    txtStatus->setText(filerow::addedStatus(counts.value_or(filerow::AddCounts())));
    // closeEvent set this during the wait, and the window ends only now that the handler no longer
    // uses it.
    if (closeAfterSearch_)
        deleteLater();
}

void frmSearch::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Ending the window inside the wait of a search would pull it from under that handler, so
    // it ends once the wait is over. It is no longer the instance from now on: opened again
    // meanwhile, the window is a fresh one, which the end of the old search leaves alone.
    if (theWindow == this)
        theWindow = nullptr;
    if (searching_)
        closeAfterSearch_ = true;
    else
        deleteLater();
}

void frmMain::doSearch()
{
    frmSearch* window = frmSearch::instance();
    window->show();
    window->raise();
}

bool frmMain::_mnuFileSearch_Action()
{
    doSearch();
    return true;
}
