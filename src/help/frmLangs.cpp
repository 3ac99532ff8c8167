/*
 * Runs the language window as a single instance that rebuilds itself after each close. It places
 * fixed-position controls, fills the list with change signals blocked, then translates the window
 * and shows the translation source. Editing the list loads that language and help at once and
 * re-captions this window and any registered calling window. OK stores the choice in preferences.
 * The hidden buttons check the version service and download, open the contribution page, or write
 * the translation templates. Closing clears the calling-window name and saves the geometry.
 */
#include "help/frmLangs.h"

#include "app/BundleResources.h"
#include "app/WindowGeometry.h"
#include "app/modOrvask.h"
#include "app/modProgramSpecific.h"
#include "app/modUsefulFunctions.h"
#include "app/modVantrel.h"
#include "filters/FilterSetFile.h"
#include "help/HelpPage.h"
#include "help/TranslationService.h"
#include "help/TranslationTemplates.h"
#include "lang/LanguageFiles.h"
#include "lang/WindowTranslation.h"
#include "lang/modLanguages.h"
#include "net/HttpFetch.h"
#include "platform/Form.h"
#include "platform/ImageWell.h"
#include "platform/Interaction.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>

#include <exception>

namespace {

// The pointer goes null when the window deletes itself on close, so the next instance() call
// builds a fresh window.
QPointer<frmLangs> theWindow;

constexpr QSize kDesignSize(501, 150);

// No button is made a default or auto-default button.
QPushButton* makeButton(frmLangs* window, const char* name, QRect design, const char* text, bool visible)
{
    auto* button = platform::makeControl<QPushButton>(window, window, name, design);
    button->setText(QString::fromUtf8(text));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setVisible(visible);
    return button;
}

// The major and minor number of a "major.minor[.…]" text, when both are numeric.
bool versionNumbers(const QString& text, qint32& major, qint32& minor)
{
    // Requiring a dot guarantees the split gives at least two parts, so parts[1] exists. "2.10.3"
    // gives major 2 and minor 10, and the third part is ignored.
    if (!text.contains(QLatin1Char('.')))
        return false;
    const QStringList parts = text.split(QLatin1Char('.'));
    if (!modUsefulFunctions::isNumeric(parts[0]) || !modUsefulFunctions::isNumeric(parts[1]))
        return false;
    major = modUsefulFunctions::cInt(parts[0]);
    minor = modUsefulFunctions::cInt(parts[1]);
    return true;
}

} // namespace

// The constructor stores itself in theWindow, so the result of new need not be kept.
frmLangs* frmLangs::instance()
{
    if (!theWindow)
        new frmLangs();
    return theWindow;
}

frmLangs* frmLangs::existing()
{
    return theWindow;
}

// The flags offer minimize and close buttons but no maximize button.
frmLangs::frmLangs()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    // This is set first so that anything Event_Open reaches already sees this window through
    // existing().
    theWindow = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmLangs"));
    setWindowTitle(QStringLiteral("Languages"));
    resize(kDesignSize);
    platform::centreOnMainScreen(*this);
    // The tracker starts with no key; Event_Open gives it "FRMLANGS" before loading, and the load
    // must come after that.
    geometry = new modUsefulFunctions::WindowStateTracker(this, QString());
    CreateControls();
    Event_Open();
}

// No control is anchored: when the window grows, everything keeps its place and size.
void frmLangs::CreateControls()
{
    imgBanner = platform::makeControl<platform::ImageWell>(this, this, "imgBanner", {0, 0, 501, 73});
    imgBanner->setImage(bundle::programbanner());
    // The label is a child of the banner, so its rectangle is in banner coordinates. The
    // placeholder text stays until Event_Open sets the program name.
    txtProgramName = platform::makeControl<QLabel>(this, imgBanner, "txtProgramName", {20, 0, 461, 73});
    txtProgramName->setText(QStringLiteral("Untitled"));
    txtProgramName->setAttribute(Qt::WA_TranslucentBackground);
    txtProgramName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont nameFont = txtProgramName->font();
    nameFont.setPointSize(20);
    txtProgramName->setFont(nameFont);

    lblLanguage = platform::makeControl<QLabel>(this, this, "lblLanguage", {20, 85, 81, 20});
    lblLanguage->setText(QStringLiteral("Language:"));
    lblLanguage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cmbLang = platform::makeControl<QComboBox>(this, this, "cmbLang", {113, 85, 195, 20});
    // Typed text is never added to the list. Every change of the edit text, each keystroke
    // included, reaches cmbLang_Change.
    cmbLang->setEditable(true);
    cmbLang->setCompleter(nullptr);
    cmbLang->setInsertPolicy(QComboBox::NoInsert);
    cmdOK = makeButton(this, "cmdOK", {320, 83, 161, 22}, "OK", true);
    lblSource = platform::makeControl<QLabel>(this, this, "lblSource", {113, 110, 195, 20});
    lblSource->setText(QStringLiteral("Translation Source: Human"));
    lblSource->setVisible(false);
    PushButton1 = makeButton(this, "PushButton1", {0, 128, 89, 22}, "Make File", false);
    cmdUpdates = makeButton(this, "cmdUpdates", {334, 229, 161, 22}, "Check for updates", false);
    PushButton2 = makeButton(this, "PushButton2", {20, 173, 141, 22}, "List Langs", false);
    cmdTrans = makeButton(this, "cmdTrans", {334, 183, 161, 22}, "Add a translation", false);

    setTabOrder(cmbLang, cmdOK);
    connect(cmbLang, &QComboBox::editTextChanged, this, &frmLangs::cmbLang_Change);
    connect(cmdOK, &QPushButton::clicked, this, &frmLangs::cmdOK_Action);
    connect(cmdUpdates, &QPushButton::clicked, this, &frmLangs::cmdUpdates_Action);
    connect(cmdTrans, &QPushButton::clicked, this, &frmLangs::cmdTrans_Action);
    connect(PushButton1, &QPushButton::clicked, this, &frmLangs::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &frmLangs::PushButton2_Action);
}

void frmLangs::Event_Open()
{
    geometry->sFormName = QString::fromLatin1(kWindowKey);
    geometry->load();
    PushButton1->setVisible(false);
    PushButton2->setVisible(false);
    modUsefulFunctions::AdjustButtons(this);
    {
        // Filling the list is no choice of the user's: it loads nothing.
        const QSignalBlocker quiet(cmbLang);
        cmbLang->clear();
        cmbLang->addItems(modLanguages::aLangList);
        // The current language is shown even when it is not one of the listed names.
        cmbLang->setEditText(modLanguages::strLang);
    }
    showSource();
    modLanguages::translateForm(this, geometry->sFormName);
    // This comes after translateForm, so the label's last text is the program name.
    txtProgramName->setText(modOrvask::rbProgName);
}

void frmLangs::showSource()
{
    using modLanguages::getCaption;
    // The comparison ignores case, so "human" still shows Human. Any other value, empty included,
    // shows Unknown.
    const QString source = modLanguages::langTransSource;
    QString key = QStringLiteral("MSG_UNKNOWN");
    if (source.compare(QLatin1String("Computer"), Qt::CaseInsensitive) == 0)
        key = QStringLiteral("MSG_COMPUTER");
    else if (source.compare(QLatin1String("Human"), Qt::CaseInsensitive) == 0)
        key = QStringLiteral("MSG_HUMAN");
    // With the English defaults this reads "Translation Source: Human".
    lblSource->setText(getCaption(QStringLiteral("MSG_TRANSSOURCE")) + QStringLiteral(": ") + getCaption(key));
}

void frmLangs::cmbLang_Change()
{
    const QString name = cmbLang->currentText();
    // An empty field, for example while the user retypes, loads nothing.
    if (name.isEmpty())
        return;
    // Only languages other than English create language files before loading.
    if (name.compare(QLatin1String("English - English"), Qt::CaseInsensitive) != 0)
        modLanguages::createLanguageFiles();
    modLanguages::LoadLang(name);
    modLanguages::LoadHelp(name);
    modLanguages::translateForm(this, QString::fromLatin1(kWindowKey));
    showSource();
    // The calling window is re-captioned only while its name is registered; OK and close both
    // clear that name.
    if (!modLanguages::frmCallingName.isEmpty())
        modLanguages::translateForm(modLanguages::frmCalling, modLanguages::frmCallingName);
}

void frmLangs::cmdOK_Action()
{
    // Whatever text the field holds is saved, including text that is not in the list.
    modVantrel::savePrefsData(QStringLiteral("Language"), cmbLang->currentText());
    modLanguages::strLang = cmbLang->currentText();
    modVantrel::savePrefsData(QStringLiteral("ChoseLang"), QStringLiteral("True"));
    modLanguages::frmCallingName.clear();
    close();
}

// The answer's part before the first bar is compared with the current version. "3.2|x" against
// "3.1" is newer, "4.0|x" against "3.9" is newer, and "3.2" without a bar or "3.x|y" is not.
bool frmLangs::isNewerVersion(const QString& answer, const QString& current)
{
    if (!answer.contains(QLatin1Char('|')))
        return false;
    qint32 offeredMajor = 0, offeredMinor = 0, currentMajor = 0, currentMinor = 0;
    if (!versionNumbers(answer.section(QLatin1Char('|'), 0, 0), offeredMajor, offeredMinor))
        return false;
    if (!versionNumbers(current, currentMajor, currentMinor))
        return false;
    return offeredMajor > currentMajor || (offeredMajor == currentMajor && offeredMinor > currentMinor);
}

bool frmLangs::newLangVersion()
{
    // Whatever text the fetch returns is judged by isNewerVersion. Any answer without a bar or
    // without a numeric major.minor counts as no update.
    const QString request = modLanguages::versionCheckAddress(modProgramSpecific::rbLanguageID, modLanguages::langVersion);
    return isNewerVersion(modUsefulFunctions::getURLSource(request, nullptr, 0, 30), modLanguages::langVersion);
}

void frmLangs::cmdUpdates_Action()
{
    using modLanguages::getCaption;
    // Both an unreadable answer and an older or equal version show the same "No updates
    // available." message.
    if (!newLangVersion()) {
        platform::messageBox(getCaption(QStringLiteral("MSG_NOUPDATES")));
        return;
    }
    // A failed download ends here with no message from this window.
    if (!modLanguages::downloadLanguageFiles())
        return;
    // The current language and its help are reloaded so the downloaded files take effect. The
    // message then reads, for example, "The language file has been updated with version 3.2."
    modLanguages::LoadLang(modLanguages::strLang);
    modLanguages::LoadHelp(modLanguages::strLang);
    platform::messageBox(getCaption(QStringLiteral("MSG_LANGUAGEUPDATE")) + QLatin1Char(' ') + modLanguages::langVersion
                         + QLatin1Char('.'));
}

void frmLangs::cmdTrans_Action()
{
    // TolerantMode lets the address parse even if some characters are not strictly encoded.
    platform::interaction().openUrl(
        QUrl(modLanguages::contributionAddress(modProgramSpecific::rbLanguageID), QUrl::TolerantMode));
}

void frmLangs::PushButton1_Action()
{
    // From here on windows keep their designed (English) texts until the program ends.
    modLanguages::bNoTrans = true;
    bool written = false;
    try {
        // && stops early, so the template is not written when the language file fails. A harvest
        // that throws counts as a failed write.
        written = modProgramSpecific::makeLanguageFile() && modLanguages::makeTransTemplate();
    } catch (const std::exception&) {
        written = false;
    }
    if (!written) {
        platform::messageBox(QString::fromLatin1(filters::kWritePermissionMessage));
        return;
    }
    modLanguages::LaunchTransWindows(QString());
}

void frmLangs::PushButton2_Action()
{
    // A failed write is not reported: the file is opened all the same, as it stands.
    modLanguages::writeLangList();
}

void frmLangs::closeEvent(QCloseEvent* event)
{
    // Clearing the name stops a later language change from re-captioning a window that is no
    // longer the caller.
    modLanguages::frmCallingName.clear();
    geometry->save();
    event->accept();
}
