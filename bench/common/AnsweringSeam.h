#pragma once
// A benchmark's own interaction seam, in force while it lives: every message box gets the one
// answer given, the open dialog the files given, and every other request nothing, so that a
// measure runs through the window's own questions without a person to answer them.

#include "platform/Interaction.h"

#include <QStringList>

#include <utility>

namespace bench {

class AnsweringSeam final : public platform::Interaction {
public:
    explicit AnsweringSeam(platform::Answer answer, QStringList files = {})
        : answer_(answer), files_(std::move(files)), previous_(&platform::interaction())
    {
        platform::setInteraction(this);
    }
    ~AnsweringSeam() override { platform::setInteraction(previous_); }
    AnsweringSeam(const AnsweringSeam&) = delete;
    AnsweringSeam& operator=(const AnsweringSeam&) = delete;

    platform::Answer messageBox(const platform::MessageRequest&) override { return answer_; }
    int runDialog(QDialog&) override { return 0; }
    QStringList openItems(const platform::OpenRequest&) override { return files_; }
    QString selectFolder(const platform::FolderRequest&) override { return {}; }
    QString saveFile(const platform::SaveRequest&) override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
    bool openFile(const QString&) override { return false; }

private:
    platform::Answer answer_;
    QStringList files_;
    platform::Interaction* previous_;
};

} // namespace bench
