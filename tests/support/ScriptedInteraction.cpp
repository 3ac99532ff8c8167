/*
 * Stands in for the platform's interaction seam while it lives, logging every request to asked
 * under a kind prefix. Messages, dialogs, opens, folders and saves are answered from their own
 * queue, with a refusal or empty value once it runs dry; URLs and files are only logged. The
 * destructor puts back whatever was installed before, so nested instances must end in reverse
 * order.
 */
#include "ScriptedInteraction.h"

#include <QDialog>

// The current seam is captured before setInteraction replaces it, so the destructor can restore
// it.
ScriptedInteraction::ScriptedInteraction() : previous_(&platform::interaction())
{
    platform::setInteraction(this);
}

ScriptedInteraction::~ScriptedInteraction()
{
    platform::setInteraction(previous_);
}

platform::Answer ScriptedInteraction::messageBox(const platform::MessageRequest& request)
{
    // A message's lines follow its text, one to a line, as the user reads them in the dialog.
    QString text = request.text;
    for (const QString& line : platform::shownLinesOf(request))
        text += QLatin1Char('\n') + line;
    asked << QStringLiteral("message: ") + text;
    messages << request;
    // Runs before the answer is taken, letting a test act while the message is still open.
    if (whileMessageOpen)
        whileMessageOpen(request);
    return messageAnswers.isEmpty() ? platform::Answer::Cancel : messageAnswers.dequeue();
}

int ScriptedInteraction::runDialog(QDialog& dialog)
{
    asked << QStringLiteral("dialog: ") + dialog.objectName();
    if (dialogAnswers.isEmpty())
        return QDialog::Rejected;
    // Each dialog answer is a function given the dialog; what it returns becomes the dialog's
    // result.
    return dialogAnswers.dequeue()(dialog);
}

QStringList ScriptedInteraction::openItems(const platform::OpenRequest& request)
{
    asked << QStringLiteral("open: ") + request.title;
    openRequests << request;
    return openAnswers.isEmpty() ? QStringList() : openAnswers.dequeue();
}

QString ScriptedInteraction::selectFolder(const platform::FolderRequest& request)
{
    asked << QStringLiteral("folder: ") + request.title;
    folderInitials << request.initialFolder;
    folderRequests << request;
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

QString ScriptedInteraction::saveFile(const platform::SaveRequest& request)
{
    asked << QStringLiteral("save: ") + request.title;
    saveRequests << request;
    return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
}

bool ScriptedInteraction::openUrl(const QUrl& url)
{
    asked << QStringLiteral("url: ") + url.toString();
    return true;
}

bool ScriptedInteraction::openFile(const QString& path)
{
    asked << QStringLiteral("file: ") + path;
    return true;
}
