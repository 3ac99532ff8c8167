#include "lang/modLanguages.h"

#include "app/modProgramSpecific.h"

#include "lang/KeyIndex.h"

// The built-in English defaults of every message id and of a few window-text keys, so each
// has a text even when no language file could be read. Texts are given character for
// character: several hold two blanks after a full stop.

namespace {

struct Row {
    const char* key;
    const char* text; // UTF-8
};

// Connection and proxy messages, the language window, the help download, social links,
// review prompts and the settings-store failure.
constexpr Row generalTable[] = {
    {"MSG_VANTREL04", "Unable to create a preferences database.  Your preferences will not be saved."},
    {"MSG_NOUPDATES", "No updates available."},
    {"MSG_CONNECTION01", "Connection Error - Too many redirects"},
    {"MSG_CONNECTION02", "Connection Error - Infinite redirects"},
    {"MSG_CONNECTION03", "Your proxy requires authentication.  Please configure your proxy settings and try again."},
    {"MSG_CONNECTION04", "Authentication Required"},
    {"MSG_LANGUAGEUPDATE", "The language file has been updated with version"},
    {"MSG_TOC", "Table of Contents"},
    {"MSG_TRANSSOURCE", "Translation Source"},
    {"MSG_COMPUTER", "Computer"},
    {"MSG_HUMAN", "Human"},
    {"MSG_UNKNOWN", "Unknown"},
    {"MSG_HELPDL", "Please wait while the help file is downloaded.  You will only have to do this once."},
    {"MSG_HELPEMPTY", "No help text could be found."},
    {"MSG_DEFAULTUSER", "Default"},
    {"MSG_DEFAULTUSER2", "You cannot delete the default user."},
    {"MSG_DEFAULTUSER3", "Are you sure you want to delete"},
    {"MSG_PROXY01", "Proxy Enabled"},
    {"MSG_PROXY02", "Proxy Disabled"},
    {"MSG_PROXY03", "Auto Detect"},
    {"MSG_PROXY04", "Manual"},
    // Said once by the connection settings window when the keyring refused the proxy password.
    {"MSG_PROXY05", "The system keyring could not take the proxy password, so it is kept in the settings file, which only you can read."},
    // Ends what the connection test shows of a long answer, followed by ": " and the count.
    {"MSG_PROXY06", "Bytes not shown"},
    {"MSG_SOCIAL", "Social"},
    {"MSG_SOCIAL_RATE", "Rate"},
    {"MSG_SOCIAL_TWEET", "Tweet"},
    {"MSG_SOCIAL_FOLLOW", "Follow"},
    {"MSG_SOCIAL_LIKE", "Like"},
    {"MSG_SOCIAL_FRIEND", "Friend"},
    {"MSG_SOCIAL_HOMEPAGE", "Homepage"},
    {"MSG_SOCIAL_SUPPORT", "Support"},
    {"FRMRATE_CAPTION", "Review this app?"},
    {"FRMRATE_LBLTHANKS", "Thank you for trying Your Backup Program Name."},
    {"FRMRATE_LBLRATE", "Your feedback is greatly appreciated. Would you like to leave a short review of this app?"},
    {"FRMMAIN_MNUSOCIAL", "Social"},
    {"FRMMAIN_MNURATE", "Rate"},
    {"FRMMAIN_MNUTWEET", "Tweet"},
    {"FRMMAIN_MNUFOLLOW", "Follow"},
    {"FRMMAIN_MNULIKE", "Like"},
    {"FRMMAIN_MNUFRIEND", "Friend"},
    {"MSG_THANK01", "Thank you for trying"},
    {"MSG_THANK02", "Thank you for upgrading"},
    {"MSG_THANK03", "Your feedback is greatly appreciated."},
    {"MSG_THANK04", "Would you like to update your review for this new version?"},
    {"MSG_THANK05", "Would you like to leave a short review of this app?"},
    {"MSG_REVIEW", "Review"},
    {"MSG_CHECKOUT", "I'm using this app"},
    {"MSG_CREATED", "created by"},
};

// Filter types, filter-dialog labels, presets, the file list and the rename run.
constexpr Row programTable[] = {
    {"MSG_FILTER_TEXT", "Please choose one"},
    {"MSG_FILTER0", "Change Name"},
    {"MSG_FILTER1", "Add numbers"},
    {"MSG_FILTER2", "Replace text"},
    {"MSG_FILTER3", "Remove Text"},
    {"MSG_FILTER4", "Add prefix"},
    {"MSG_FILTER5", "Add suffix"},
    {"MSG_FILTER6", "Add date"},
    {"MSG_FILTER7", "Change extension"},
    {"MSG_FILTER8", "Make upper case"},
    {"MSG_FILTER9", "Make lower case"},
    {"MSG_FILTER10", "Make title case"},
    {"MSG_FILTER11", "Audio tags"},
    {"MSG_FILTER12", "Photo tags"},
    {"MSG_FILTER13", "Clear Name"},
    {"MSG_ADDF0", "Enter the new name"},
    {"MSG_ADDF1", "Start"},
    {"MSG_ADDF2", "Pad"},
    {"MSG_ADDF3", "Increment"},
    {"MSG_ADDF4", "Position"},
    {"MSG_ADDF5", "Enter the text to find"},
    {"MSG_ADDF6", "Enter the replacement text"},
    {"MSG_ADDF7", "Enter the text to remove"},
    {"MSG_ADDF8", "Enter the new prefix"},
    {"MSG_ADDF9", "Enter the new suffix"},
    {"MSG_ADDF10", "Type"},
    {"MSG_ADDF11", "Format"},
    {"MSG_ADDF12", "Date"},
    {"MSG_ADDF13", "Enter the new extension"},
    {"MSG_SELECT0", "Select"},
    {"MSG_SELECT1", "Select a folder"},
    {"MSG_AUTO1", "Test - Automatic"},
    {"MSG_AUTO2", "Test - Manual"},
    {"MSG_RENAME0", "Error"},
    {"MSG_RENAME2", "Filter not found"},
    {"MSG_RENAME3", "file already exists"},
    {"MSG_RENAME4", "another file has already been renamed with this name, try adding numbers"},
    {"MSG_RENAME5", "File does not exist"},
    {"MSG_RENAME6", "Complete"},
    {"MSG_RENAME7", "Success"},
    {"MSG_RENAME8", "Errors"},
    {"MSG_RENAME9", "Test"},
    {"MSG_RENAME10", "Time"},
    {"MSG_RENAME11", "Seconds"},
    {"MSG_RENAME12", "Save location not found"},
    {"MSG_RENAME13", "Illegal characters in path."},
    {"MSG_RENAME14", "Filenames cannot contain the following characters / ? < > \\ : * | \xE2\x80\x9D"},
    {"MSG_RENAME15", "Filenames cannot contain the following characters : < >"},
    {"MSG_RENAME16", "File names cannot begin with a period or be longer than 255 characters."},
    {"MSG_RENAME17", "File path may not be longer than 260 characters."},
    {"MSG_RENAME18", "File names may not end in a space or period, or be longer than 255 characters."},
    {"MSG_ADDED", "Added"},
    {"MSG_FILES", "Files"},
    {"MSG_FOLDERS", "Folders"},
    {"MSG_FILE", "File"},
    {"MSG_FOLDER", "Folder"},
    {"MSG_DUPES", "Duplicates"},
    {"MSG_SEARCHING", "Searching"},
    {"MSG_SEARCHERR", "Please choose a directory first"},
    {"MSG_PRESET01", "Change name"},
    {"MSG_PRESET02", "Rename music files with metadata"},
    {"MSG_PRESET03", "Rename photo with EXIF date"},
    {"MSG_PRESET04", "Append photo EXIF date as prefix"},
    {"MSG_PRESET05", "Append photo EXIF date as suffix"},
    {"MSG_PRESET06", "Append photo EXIF camera make as prefix"},
    {"MSG_PRESET07", "Append photo EXIF camera make as suffix"},
    {"MSG_PRESET08", "Append photo EXIF camera model as prefix"},
    {"MSG_PRESET09", "Append photo EXIF camera model as suffix"},
    {"MSG_PRESET10", "Append photo EXIF resolution as prefix"},
    {"MSG_PRESET11", "Append photo EXIF resolution as suffix"},
    {"MSG_PRESET12", "Rename with file creation date"},
    {"MSG_PRESET13", "Append file creation date as prefix"},
    {"MSG_PRESET14", "Append file creation date as suffix"},
    {"MSG_DELFILES0", "Are you sure you want to clear all files?"},
    {"MSG_DELETEFILTERS", "Are you sure you want to clear all filters?"},
    {"MSG_BROWSEFOLDER", "Browse for folder"},
    {"MSG_CREATION", "Created"},
    {"MSG_MODIFICATION", "Modified"},
    {"MSG_WARN", "Automatic testing is not recommended for large file collections. Would you like to to turn it off whenever large file collections are added?  You will need to push the test button manually before renaming."},
    {"MSG_MOVEUP", "Move up"},
    {"MSG_MOVEDOWN", "Move down"},
    {"MSG_REMOVESELECTED", "Remove selected"},
    {"MSG_COPYING", "Copying"},
    {"MSG_RENAMING", "Renaming"},
    {"MSG_RENAME", "Rename"},
    {"MSG_STOP", "Stop"},
    {"MSG_CANCEL", "Are you sure you want to cancel? This could leave partially copied files in your renaming directory."},
    {"MSG_CANCELED", "Canceled"},
    // Parts of the add-result status line: items whose names are not valid UTF-8, folders
    // that could not be read.
    {"MSG_NOTUTF8", "Non-UTF-8 Names Left Out"},
    {"MSG_UNREADABLE", "Unreadable Folders"},
    // After loading a filter-set file, followed by ": " and the count.
    {"MSG_PATHSLEFTOUT", "Paths left out (not valid UTF-8 or holding a NUL character)"},
    // The run's end messages for what its removals could not remove: a text, then one line per
    // entry ("%1 is now %2." and two sentences, or a path, ": " and a reason), and a last line
    // counting the entries not named.
    {"MSG_SETASIDE", "Some files or folders that this run set aside while it removed them (the originals of moved items, or what a failed copy had made) were not deleted. Each still stands under a new name in the folder where it stood, some under their own name as well."},
    {"MSG_SETASIDE_NOW", "%1 is now %2."},
    {"MSG_SETASIDE_ANOTHER", "Another program had put it in the place of what was being removed."},
    {"MSG_SETASIDE_NOTREMOVED", "It could not be removed."},
    {"MSG_SETASIDE_TAKEN", "Its name has been taken again."},
    {"MSG_NOTREMOVED", "These originals of moved items were copied but could not be removed. The copies are complete; the originals stay where they are."},
    {"MSG_NOTREMOVED_CHANGED", "it changed after it was copied"},
    {"MSG_NOTREMOVED_NOTEMPTY", "it holds files or folders that were not moved"},
    {"MSG_NOTREMOVED_HOLDSKEPT", "it holds files or folders that could not be removed"},
    {"MSG_DISKFULL", "There was an error writing the new files to your disk: the disk is full. Please make room on it and try again."},
    // The end message for a write refused by an input/output error: %1 is the system's words.
    {"MSG_WRITEIOERROR", "There was an error writing the new files to your disk: the disk could not write them (%1). Please check the disk and its connection and try again."},
    // The error row of an item that a folder or item listed before it took along when the run
    // renamed or moved that one.
    {"MSG_RENAME_WITHEARLIER", "Renamed or moved with an item listed before it"},
    // The status line from a Stop (or a close) until the run has ended, and while it waits for
    // the removal of a moved item's originals, which a Stop lets finish.
    {"MSG_STOPPING", "Stopping"},
    {"MSG_STOPPING_REMOVING", "Stopping once the originals of moved items are removed"},
    {"MSG_CLOSING", "Closing once the run has stopped"},
    {"MSG_CLOSING_REMOVING", "Closing once the originals of moved items are removed"},
    {"MSG_NOTREMOVED_REFUSED", "it could not be removed (%1)"},
    {"MSG_NOTREMOVED_MOVED", "it was moved elsewhere meanwhile"},
    {"MSG_ANDMORE", "and %1 more."},
    {"MSG_PERMISSIONDENIED", "permission denied"},
    {"MSG_READONLYDISK", "read-only disk"},
    {"MSG_NOTPERMITTED", "operation not permitted"},
    {"MSG_NOTREMOVED_UNPROVEN", "nothing its disk keeps tells it from a file or folder that another program may have put in its place"},
    {"MSG_COPYLEFT", "A copy that failed removes what it made. These files and folders stay where they are, each for the reason given:"},
    {"MSG_COPYLEFT_NOTEMPTY", "it holds files or folders that the copy did not make or could not remove"},
    {"MSG_SETASIDE_ALSO", "%1 also has the name %2."},
    {"MSG_SETASIDE_SECONDNAME", "That second name could not be removed (%1)."},
    {"MSG_SETASIDE_NOTBACK", "Its name could not be given back (%1)."},
    // The end message for the source entries that ended failed copies: a text, then a path, ": "
    // and a reason per entry.
    {"MSG_COPYSTOPPED", "These files and folders could not be copied, each for the reason given. Each ended the copy of its item, which failed and left the item as it was:"},
    {"MSG_COPYSTOPPED_UNREAD", "it could not be read (%1)"},
    {"MSG_COPYSTOPPED_SPECIAL", "it is not a file, folder or link but a pipe, socket or device, which cannot be copied"},
    {"MSG_COPYSTOPPED_LOOP", "it is a folder met again inside itself, so its copy would have no end"},
    // The end message for the targets of renames and copies that failed for another reason than
    // a refusal of the disk to write: a text, then a path, ": " and the system's words per target.
    {"MSG_TARGETREFUSED", "These files and folders could not be made, each for the reason the system gave. Each item stays as it was:"},
    // The sources of moves kept for what became of their copies: the text in place of
    // "MSG_NOTREMOVED" where a line gives such a reason, and the reasons.
    {"MSG_NOTREMOVED_COPIES", "These originals of moved items were copied but could not be removed. They stay where they are, each for the reason given; where the reason is its copy's, the copy is not (or no longer) at the target as the move made it."},
    {"MSG_NOTREMOVED_COPYGONE", "its copy is no longer at the target"},
    {"MSG_NOTREMOVED_COPYREPLACED", "another file or folder stands in its copy's place at the target, or its copy is no longer as it was made"},
    {"MSG_NOTREMOVED_COPYREFUSED", "its copy at the target could not be checked (%1)"},
    // "MSG_NOTUTF8" for a count of one.
    {"MSG_NOTUTF8_ONE", "Non-UTF-8 Name Left Out"},
};

QString rowLiteral(const Row& row)
{
    const QString key = QString::fromLatin1(row.key);
    return QLatin1Char('<') + key + QLatin1Char('>') + QString::fromUtf8(row.text) + QLatin1String("</")
        + key + QLatin1String(">\n");
}

// An entry of the default message table is "KEY|text".
lang::KeyIndex& messageIndex()
{
    static lang::KeyIndex index([](const QString& entry) {
        const qsizetype bar = entry.indexOf(QLatin1Char('|'));
        return bar < 0 ? QString() : entry.left(bar);
    });
    return index;
}

} // namespace

namespace modProgramSpecific {

QString setMessagesLocal()
{
    QString text;
    for (const Row& row : programTable)
        text += rowLiteral(row);
    return text;
}

} // namespace modProgramSpecific

namespace modLanguages {

void setMessages()
{
    QString text;
    for (const Row& row : generalTable)
        text += rowLiteral(row);
    text += modProgramSpecific::setMessagesLocal();

    // One entry per line; the final line end leaves one more, empty entry.
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList table(lines.size(), QString());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const qsizetype close = line.indexOf(QLatin1Char('>'));
        if (close < 0)
            continue;
        const qsizetype open = line.indexOf(QLatin1Char('<'));
        const QString key = line.mid(open + 1, close - open - 1);
        // The text runs to the closing tag, so "<", ">" and "|" inside it stay.
        qsizetype end = line.indexOf(QLatin1String("</") + key + QLatin1Char('>'), close + 1, Qt::CaseInsensitive);
        if (end < 0)
            end = line.size();
        table[i] = key + QLatin1Char('|') + line.mid(close + 1, end - close - 1);
    }
    aMessages = table;
}

QString getMessage(const QString& key)
{
    const qsizetype found = messageIndex().find(aMessages, key);
    if (found < 0)
        return {};
    const QString& entry = aMessages.at(found);
    return entry.mid(entry.indexOf(QLatin1Char('|')) + 1);
}

} // namespace modLanguages
