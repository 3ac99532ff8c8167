#include "help/frmHelp.h"

#include "app/BundleResources.h"
#include "app/MenuBar1.h"
#include "app/WindowGeometry.h"
#include "app/modUsefulFunctions.h"
#include "help/HelpPage.h"
#include "help/TranslationService.h"
#include "lang/WindowTranslation.h"
#include "lang/modLanguages.h"
#include "platform/Form.h"
#include "platform/HtmlViewer.h"
#include "platform/Interaction.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {

QPointer<frmHelp> theWindow;

constexpr QSize kDesignSize(600, 400);
constexpr int kMaximumSide = 32000;

} // namespace

frmHelp* frmHelp::instance()
{
    if (!theWindow)
        new frmHelp();
    return theWindow;
}

frmHelp* frmHelp::existing()
{
    return theWindow;
}

frmHelp::frmHelp()
{
    theWindow = this;
    setAttribute(Qt::WA_DeleteOnClose);
    geometry = new modUsefulFunctions::WindowStateTracker(this, QString::fromLatin1(kWindowKey));
    // The shared empty bar comes first, before the window's own properties.
    setMenuBar(MenuBarEmpty::instance());
    Layout();
    CreateControls();
    Event_Open();
}

void frmHelp::Layout()
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Help"));
    setMinimumSize(kDesignSize);
    setMaximumSize(kMaximumSide, kMaximumSide);
    resize(kDesignSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), kDesignSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void frmHelp::CreateControls()
{
    // The viewer is the window's whole area and follows every resize. Its edit commands
    // (copy, select all) are the viewer's own; it is read-only, so cut, paste and clear do
    // nothing. In-page links (the table of contents) are followed by the viewer itself.
    HTMLViewer1 = new platform::HtmlViewer(this);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    platform::registerControl(this, HTMLViewer1);
    setCentralWidget(HTMLViewer1);
    HTMLViewer1->setFocus();
}

void frmHelp::Event_Open()
{
    geometry->load();
    // Every opening shows a page built now, never one left from an earlier opening.
    modLanguages::strHelpFile.clear();

    bool translate = true;
    const QString helpDocument = QDir(modUsefulFunctions::getProgramFolder()).filePath(QStringLiteral("Help.xml"));
    if (!bundle::LocalizationLocal().isEmpty()) {
        modLanguages::LoadHelpLocalNew(modLanguages::strLang);
    } else if (QFileInfo::exists(helpDocument)) {
        modLanguages::LoadHelp(modLanguages::strLang);
    } else if (modLanguages::strLang.compare(QLatin1String("English - English"), Qt::CaseInsensitive) != 0) {
        const platform::Answer answer =
            platform::askOkCancel(modLanguages::getCaption(QStringLiteral("MSG_HELPDL")));
        // The window opens only once the download has ended (or failed).
        if (answer == platform::Answer::Ok && modLanguages::DownloadLanguageHelp())
            modLanguages::LoadHelp(modLanguages::strLang);
    } else {
        // The English page is shown untranslated.
        translate = false;
    }
    // No help for the language anywhere (none in its source, a download declined or failed):
    // the English help rather than an empty window.
    if (modLanguages::strHelpFile.isEmpty())
        modLanguages::LoadHelpLocal();

    if (translate)
        modLanguages::translateForm(this, geometry->sFormName);
    openHelpFile();
}

void frmHelp::openHelpFile()
{
    // The page is shown from its text: no page file is written, so nothing placed in the data
    // folder can redirect the write, and a data folder that cannot be written still shows it.
    if (modLanguages::strHelpFile.isEmpty()) {
        HTMLViewer1->setPlainText(modLanguages::getCaption(QStringLiteral("MSG_HELPEMPTY")));
        return;
    }
    HTMLViewer1->setHtml(modLanguages::strHelpFile);
}

void frmHelp::closeEvent(QCloseEvent* event)
{
    geometry->save();
    event->accept();
}
