#include "app/modProgramSpecific.h"

#include "mainwindow/frmMain.h"
#include "windows/frmPrefs.h"

#include <functional>

namespace modProgramSpecific {

bool ValidateEntry(const QString& text)
{
    return !text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('>'));
}

void CorrectEntry(QString& text)
{
    // "/" would split the name into folders, and control characters (a tab, a line break, a
    // NUL from a padded tag field, DEL, a C1 code from Latin-1 bytes of a Windows code page)
    // make names nobody can type. DEL (0x7F) and the C1 codes (0x80 to 0x9F) lie side by side.
    text.replace(QLatin1Char(':'), QLatin1Char('-'));
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    text.removeIf([](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); });
}


void doInitProgram() {}

namespace {

struct ToolItemAction {
    const char* name;
    std::function<void(frmMain&)> action;
};

const ToolItemAction kToolItems[] = {
    {"tiAdd", [](frmMain& w) { w.Add(); }},
    {"tiAddFolder",
     [](frmMain& w) { w.AddFolder(QString(), QStringLiteral("*.*"), QString()); }},
    {"tiRemove", [](frmMain& w) { w.Remove(); }},
    // A press of Test or of Rename (which reads "Stop" during a rename run) offers to cancel a
    // run under way: the engine asks only when the flag is set.
    {"tiTest", [](frmMain& w) { w.bCancelPushed = true; w.Test(); }},
    {"tiRename", [](frmMain& w) { w.bCancelPushed = true; w.Rename(); }},
    {"tiSearch", [](frmMain& w) { w.doSearch(); }},
    {"tiPrefs", [](frmMain&) { frmPrefs::instance()->show(); }},
};

} // namespace

void handleTbMainClick(const QString& name)
{
    for (const ToolItemAction& item : kToolItems) {
        if (name.compare(QLatin1String(item.name), Qt::CaseInsensitive) == 0) {
            item.action(*frmMain::instance());
            return;
        }
    }
}

} // namespace modProgramSpecific
