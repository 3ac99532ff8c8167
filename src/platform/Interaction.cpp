#include "platform/Interaction.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace platform {
namespace {

class DesktopInteraction final : public Interaction {
public:
    Answer messageBox(const MessageRequest& r) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(r.title.isEmpty() ? QApplication::applicationName() : r.title);
        box.setText(r.text);
        QPushButton* ok = box.addButton(r.okText.isEmpty() ? QMessageBox::tr("OK") : r.okText,
                                        QMessageBox::AcceptRole);
        if (r.twoButtons)
            box.addButton(r.cancelText.isEmpty() ? QMessageBox::tr("Cancel") : r.cancelText,
                          QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        box.exec();
        return box.clickedButton() == ok ? Answer::Ok : Answer::Cancel;
    }

    int runDialog(QDialog& dialog) override { return dialog.exec(); }

    QStringList openItems(const OpenRequest& r) override
    {
        QFileDialog dialog(QApplication::activeWindow(), r.title, r.initialFolder);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (r.showHidden)
            dialog.setFilter(dialog.filter() | QDir::Hidden);
        if (!r.nameFilters.isEmpty())
            dialog.setNameFilters(r.nameFilters);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles();
    }

    QString selectFolder(const QString& title, const QString& initialFolder) override
    {
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, initialFolder,
                                                 QFileDialog::DontUseNativeDialog);
    }

    QString saveFile(const SaveRequest& r) override
    {
        QFileDialog dialog(QApplication::activeWindow(), r.title, r.initialFolder);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (!r.nameFilters.isEmpty())
            dialog.setNameFilters(r.nameFilters);
        dialog.selectFile(r.suggestedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }

    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    bool openFile(const QString& path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
};

DesktopInteraction& desktop()
{
    static DesktopInteraction seam;
    return seam;
}

Interaction* current = nullptr;

} // namespace

Interaction& interaction() { return current ? *current : desktop(); }
void setInteraction(Interaction* seam) { current = seam; }

Answer messageBox(const QString& text)
{
    MessageRequest r;
    r.text = text;
    return interaction().messageBox(r);
}

Answer askOkCancel(const QString& text)
{
    MessageRequest r;
    r.text = text;
    r.twoButtons = true;
    return interaction().messageBox(r);
}

} // namespace platform
