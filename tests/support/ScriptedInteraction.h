#pragma once
// A scripted interaction seam for tests: answers come from queues the test fills, and every
// request is recorded. Installed for the lifetime of the object; the previous seam comes back
// when it is destroyed. A request with no scripted answer is answered with Cancel (or an
// empty result) and recorded, so a forgotten answer never leaves a dialog open.

#include "platform/Interaction.h"

#include <QQueue>
#include <QStringList>
#include <functional>

class ScriptedInteraction final : public platform::Interaction {
public:
    ScriptedInteraction();
    ~ScriptedInteraction() override;

    // What was asked, in order ("message: TEXT", "dialog: OBJECTNAME", "open: TITLE",
    // "folder: TITLE", "save: TITLE", "url: URL", "file: PATH"). A message's TEXT is followed
    // by its lines, each after a line break; messages keeps them apart.
    QStringList asked;
    QList<platform::MessageRequest> messages;
    QList<platform::OpenRequest> openRequests; // every openItems request, in order
    QStringList folderInitials;                 // the initial folder of every selectFolder
    QList<platform::FolderRequest> folderRequests; // every selectFolder request, in order
    QList<platform::SaveRequest> saveRequests;  // every saveFile request, in order

    QQueue<platform::Answer> messageAnswers;
    // Runs while a message box is open, before its answer is given: the program goes on
    // meanwhile as it does behind a real box (a test lets a run reach its end, say). Empty: the
    // answer comes at once.
    std::function<void(const platform::MessageRequest&)> whileMessageOpen;
    // Runs in place of the modal loop; returns the dialog's result. Empty: Rejected.
    QQueue<std::function<int(QDialog&)>> dialogAnswers;
    QQueue<QStringList> openAnswers;
    QQueue<QString> folderAnswers;
    QQueue<QString> saveAnswers;

    platform::Answer messageBox(const platform::MessageRequest& request) override;
    int runDialog(QDialog& dialog) override;
    QStringList openItems(const platform::OpenRequest& request) override;
    QString selectFolder(const platform::FolderRequest& request) override;
    QString saveFile(const platform::SaveRequest& request) override;
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;

private:
    platform::Interaction* previous_;
};
