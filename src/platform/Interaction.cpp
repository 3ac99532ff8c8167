#include "platform/Interaction.h"

#include "platform/PlainText.h"
#include "platform/Program.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace platform {
namespace {

// A message that names entries: its text above, the lines below in a read-only list that
// scrolls both ways, so a path is never broken across lines and twenty paths or a thousand
// leave the box the same size. The list is as wide as its widest line, up to two thirds of the
// screen, and shows up to kShownLines lines; the box can be made larger.
Answer listMessageBox(const MessageRequest& r)
{
    constexpr int kShownLines = 10;
    QDialog box(QApplication::activeWindow());
    box.setWindowTitle(r.title.isEmpty() ? programName() : r.title);
    auto* layout = new QVBoxLayout(&box);
    auto* text = new QLabel(&box);
    // Messages come from language files, which may be downloaded: never rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setText(r.text);
    layout->addWidget(text);
    auto* list = new QPlainTextEdit(&box);
    list->setObjectName(QStringLiteral("lines"));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QStringList lines = shownLinesOf(r);
    list->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(&box);
    // The standard buttons take their captions from the toolkit's translations.
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    if (!r.okText.isEmpty())
        ok->setText(r.okText);
    if (r.twoButtons) {
        QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
        if (!r.cancelText.isEmpty())
            cancel->setText(r.cancelText);
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    ok->setDefault(true);
    ok->setFocus();

    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int margins = 2 * (list->frameWidth() + int(list->document()->documentMargin()));
    const QScreen* screen = box.screen();
    const int widthLimit = screen ? screen->availableGeometry().width() * 2 / 3 : 800;
    list->setMinimumWidth(std::clamp(widest + margins + scrollBar, 320, std::max(320, widthLimit)));
    const int shown = std::clamp(int(lines.size()), 1, kShownLines);
    list->setMinimumHeight(shown * metrics.lineSpacing() + margins + scrollBar);
    box.adjustSize();
    return box.exec() == QDialog::Accepted ? Answer::Ok : Answer::Cancel;
}

class DesktopInteraction final : public Interaction {
public:
    Answer messageBox(const MessageRequest& r) override
    {
        if (!r.lines.isEmpty())
            return listMessageBox(r);
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(r.title.isEmpty() ? programName() : r.title);
        // Messages come from language files, which may be downloaded: never rich text.
        box.setTextFormat(Qt::PlainText);
        box.setText(r.text);
        // The standard buttons take their captions from the toolkit's translations.
        QPushButton* ok = box.addButton(QMessageBox::Ok);
        if (!r.okText.isEmpty())
            ok->setText(r.okText);
        if (r.twoButtons) {
            QPushButton* cancel = box.addButton(QMessageBox::Cancel);
            if (!r.cancelText.isEmpty())
                cancel->setText(r.cancelText);
        }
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

    QString selectFolder(const FolderRequest& r) override
    {
        QFileDialog dialog(QApplication::activeWindow(), r.title, r.initialFolder);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setFileMode(QFileDialog::Directory);
        // The dialog's own label decides between plain and rich text by the text's look.
        if (!r.prompt.isEmpty())
            dialog.setLabelText(QFileDialog::LookIn, literalText(r.prompt));
        if (!r.actionCaption.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, r.actionCaption);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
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

Interaction& installed() { return current ? *current : desktop(); }

// Runs a request on the main stack with the seam installed at that moment, the worker waiting
// for the answer. fallback is the answer when the work never ran (a killed worker that asked
// while its stack unwound).
template<typename R, typename F>
R onMainStack(R fallback, F request)
{
    std::optional<R> answer;
    runOnMainStack([&answer, request] { answer = request(installed()); });
    return answer ? std::move(*answer) : fallback;
}

// What a worker gets from interaction(): every request goes to the main stack.
class HandOffInteraction final : public Interaction {
public:
    Answer messageBox(const MessageRequest& r) override
    {
        return onMainStack(Answer::Cancel, [r](Interaction& seam) { return seam.messageBox(r); });
    }
    int runDialog(QDialog& dialog) override
    {
        QDialog* d = &dialog;
        return onMainStack(int(QDialog::Rejected), [d](Interaction& seam) { return seam.runDialog(*d); });
    }
    QStringList openItems(const OpenRequest& r) override
    {
        return onMainStack(QStringList(), [r](Interaction& seam) { return seam.openItems(r); });
    }
    QString selectFolder(const FolderRequest& r) override
    {
        return onMainStack(QString(), [r](Interaction& seam) { return seam.selectFolder(r); });
    }
    QString saveFile(const SaveRequest& r) override
    {
        return onMainStack(QString(), [r](Interaction& seam) { return seam.saveFile(r); });
    }
    bool openUrl(const QUrl& url) override
    {
        return onMainStack(false, [url](Interaction& seam) { return seam.openUrl(url); });
    }
    bool openFile(const QString& path) override
    {
        return onMainStack(false, [path](Interaction& seam) { return seam.openFile(path); });
    }
};

HandOffInteraction& handOff()
{
    static HandOffInteraction seam;
    return seam;
}

} // namespace

Interaction& interaction() { return inWorker() ? static_cast<Interaction&>(handOff()) : installed(); }

void setInteraction(Interaction* seam)
{
    // A seam made inside a worker remembers the hand-off as its predecessor; handing that back
    // means "no seam of its own".
    current = seam == &handOff() ? nullptr : seam;
}

Answer messageBox(const QString& text)
{
    MessageRequest r;
    r.text = text;
    return interaction().messageBox(r);
}

Answer messageBox(const QString& text, const QStringList& lines, qsizetype shownLines, const QString& moreLine)
{
    MessageRequest r;
    r.text = text;
    r.lines = lines;
    r.shownLines = shownLines;
    r.moreLine = moreLine;
    return interaction().messageBox(r);
}

QStringList shownLinesOf(const MessageRequest& request)
{
    if (request.shownLines <= 0 || request.lines.size() <= request.shownLines)
        return request.lines;
    QStringList shown = request.lines.mid(0, request.shownLines);
    shown << request.moreLine.arg(request.lines.size() - request.shownLines);
    return shown;
}

Answer askOkCancel(const QString& text)
{
    MessageRequest r;
    r.text = text;
    r.twoButtons = true;
    return interaction().messageBox(r);
}

} // namespace platform
