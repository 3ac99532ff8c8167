/*
 * Builds the language-file text for one window from its current captions. It reads the window
 * title first, then walks the window's controls in order, sorting each one with controlKind. Tabs
 * and toolbar buttons give one line per item, and the five captioned kinds give one line each.
 * Menu-bar menus and their items come last. Each kept text passes through addLine, and a final
 * pass strips every ampersand.
 */
#include "help/WindowTextHarvester.h"

#include "app/WindowParts.h"
#include "app/modOrvask.h"
#include "lang/ControlTexts.h"
#include "platform/Form.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <QWidget>

#include <stdexcept>

namespace modLanguages {
namespace {

// Texts that are no caption of their own: a design placeholder, nothing, a separator, one blank.
// Compared whole and without regard to case, never trimmed.
bool isFiller(const QString& text)
{
    // Only exactly one blank counts as filler; two blanks do not. "Untitled" matches in any case,
    // so "UNTITLED" is filler but " Untitled" is not.
    return text.isEmpty() || text == QLatin1String(" ") || text == QLatin1String("-")
           || text.compare(QLatin1String("Untitled"), Qt::CaseInsensitive) == 0;
}

// Tabs also leave out three web-address texts of the branding: the website item's caption and
// the host names of the maker's website and translation service.
bool isTabFiller(const QString& text)
{
    if (isFiller(text))
        return true;
    // Only the host name of each address is compared, not its scheme or path. An address whose
    // host comes out empty is skipped.
    const QString addresses[] = {modOrvask::rbWebsiteCaption, QUrl(modOrvask::rbWebsiteURL).host(),
                                 QUrl(modOrvask::rbServiceAddress).host()};
    for (const QString& address : addresses)
        if (!address.isEmpty() && text.compare(address, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void addLine(QString& out, const QString& key, const QString& text)
{
    // Only the key is upper-cased; the text goes in as it is. For example, "frmMain_lblName"
    // becomes "<FRMMAIN_LBLNAME>text</FRMMAIN_LBLNAME>".
    const QString tag = key.toUpper();
    out += QLatin1Char('<') + tag + QLatin1Char('>') + text + QStringLiteral("</") + tag + QStringLiteral(">\n");
}

} // namespace

QString getLangXML(QWidget* window, const QString& windowKey)
{
    // PushButton1_Action catches this exception as std::exception and reports the write-permission
    // message.
    if (!window)
        throw std::invalid_argument("no window to harvest");
    QString out;
    const QString title = window->windowTitle();
    // Only the placeholder title is skipped here, not the other filler texts, so an empty title
    // still writes an empty _CAPTION line.
    if (title.compare(QLatin1String("Untitled"), Qt::CaseInsensitive) != 0)
        addLine(out, windowKey + QStringLiteral("_CAPTION"), title);

    const QString prefix = windowKey + QLatin1Char('_');
    for (QObject* control : platform::formControls(window)) {
        switch (controlKind(control)) {
        case ControlKind::TabPanel: {
            auto* tabs = static_cast<QTabWidget*>(control);
            const QString key = controlKey(windowKey, control);
            // The tab number is the tab's position from 0, and skipped tabs keep their numbers.
            // Tab 2 of "FRMMAIN_TABS" gives "FRMMAIN_TABS2".
            for (int j = 0; j < tabs->count(); ++j)
                if (!isTabFiller(tabs->tabText(j)))
                    addLine(out, key + QString::number(j), tabs->tabText(j));
            break;
        }
        case ControlKind::Toolbar:
            // Toolbar items are keyed by the window prefix and the item's object name, not by the
            // toolbar's control key.
            for (QAction* item : windowparts::toolItems(static_cast<QToolBar*>(control)))
                if (!item->isSeparator() && !isFiller(item->text()))
                    addLine(out, prefix + item->objectName(), item->text());
            break;
        case ControlKind::PictureButton:
        case ControlKind::Other:
            break;
        // Reached by the five kinds from Label to GroupBox.
        default: {
            const QString text = controlText(control);
            if (!isFiller(text))
                addLine(out, controlKey(windowKey, control), text);
        }
        }
    }

    if (QMenuBar* bar = windowparts::menuBarOf(window)) {
        for (QMenu* menu : windowparts::menus(bar)) {
            if (!isFiller(menu->title()))
                addLine(out, prefix + menu->objectName(), menu->title());
            for (QAction* item : menu->actions())
                if (!item->isSeparator() && !isFiller(item->text()))
                    addLine(out, prefix + windowparts::itemName(item), item->text());
        }
    }
    // The strip covers the whole output, tags included, so "E&xit" is written as "Exit".
    out.remove(QLatin1Char('&'));
    return out;
}

} // namespace modLanguages
