/*
 * Helpers that drive the program's dialogs from tests: the start-up the texts need, the order of a
 * window's registered controls, and the captions that do not fit. A modal dialog is scripted from
 * inside its own modal loop by a zero-interval timer that polls for it. The timer is armed by
 * onNextModal before the code that runs the dialog. pressKeysAtOpening builds on onNextModal and
 * pressAtFocus.
 */
#include "DialogTesting.h"

#include "app/modDoOrvask.h"
#include "app/modVantrel.h"
#include "lang/LanguageFiles.h"
#include "lang/modLanguages.h"
#include "platform/Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace testsupport {

void startLanguages()
{
    modDoOrvask::doOrvask();
    modLanguages::setMessages();
    modVantrel::setDBPaths();
    modVantrel::createDatabase();
    modLanguages::createLanguageFiles();
}

QStringList controlOrder(const QWidget* window)
{
    QStringList names;
    for (const QObject* control : platform::formControls(window)) {
        // An index of 0 or below gives the bare name, so the first element of an array and a lone
        // control look alike.
        const int index = platform::controlIndex(control);
        names << control->objectName() + (index > 0 ? QStringLiteral("#%1").arg(index) : QString());
    }
    return names;
}

QStringList clippedTexts(const QWidget* window)
{
    QStringList clipped;
    for (QObject* control : platform::formControls(window)) {
        auto* widget = qobject_cast<QWidget*>(control);
        if (!widget)
            continue;
        QString text;
        bool fits = true;
        if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            text = group->title();
            // The title's width plus 16 pixels must not exceed the box's width; a 90-pixel title
            // fits a box 106 or more wide.
            fits = group->fontMetrics().horizontalAdvance(text) + 16 <= group->width();
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
        } else {
            continue;
        }
        const QSize hint = widget->sizeHint();
        // Other controls compare their whole size hint, so a caption that is too tall counts as
        // clipped as well as one that is too wide.
        if (!qobject_cast<QGroupBox*>(widget))
            fits = hint.width() <= widget->width() && hint.height() <= widget->height();
        if (!fits)
            clipped << widget->objectName() + QStringLiteral(": ") + text;
    }
    return clipped;
}

void turnEventLoop()
{
    // Only deferred deletes are delivered; other posted events stay queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void clickIndicator(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

void onNextModal(std::function<void(QDialog& dialog)> act, int timeoutMs)
{
    // The timer has no parent and outlives this function; it deletes itself with deleteLater once
    // it stops.
    auto* timer = new QTimer;
    // A zero interval fires on each turn of whatever event loop is running, here the dialog's
    // modal loop once it starts.
    timer->setInterval(0);
    QElapsedTimer clock;
    clock.start();
    // The clock is copied at arming, so the timeout counts from this call and not from the
    // dialog's showing.
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act), clock, timeoutMs] {
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The window system activates a shown window a moment later; keys go to it from then on.
        const bool ready = dialog && dialog->isActiveWindow();
        // Past the timeout it goes on even with a dialog that is not yet active.
        if (!ready && !clock.hasExpired(timeoutMs))
            return;
        timer->stop();
        timer->deleteLater();
        // Timed out with no modal dialog: the timer is already gone and act never runs.
        if (!dialog)
            return;
        act(*dialog);
        // The QPointer turns null if act deleted the dialog, and then reject is skipped.
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

void pressAtFocus(std::initializer_list<QKeyCombination> keys)
{
    for (QKeyCombination key : keys)
        QTest::keyClick(static_cast<QWidget*>(nullptr), key.key(), key.keyboardModifiers());
}

void pressKeysAtOpening(OpeningKeys& seen, std::function<void(QDialog& dialog)> finish)
{
    // seen is held by reference, so the OpeningKeys must outlive the dialog's run.
    onNextModal([&seen, finish = std::move(finish)](QDialog& dialog) {
        const auto focusName = [] {
            const QWidget* focus = QApplication::focusWidget();
            return focus ? focus->objectName() : QString();
        };
        seen.focusAtOpening = focusName();
        for (QKeyCombination key : {QKeyCombination(Qt::Key_Space), QKeyCombination(Qt::Key_Down),
                                    QKeyCombination(Qt::Key_Up), QKeyCombination(Qt::Key_Left),
                                    QKeyCombination(Qt::Key_Right), QKeyCombination(Qt::Key_X),
                                    QKeyCombination(Qt::Key_7), QKeyCombination(Qt::Key_Return),
                                    Qt::KeypadModifier | Qt::Key_Enter, QKeyCombination(Qt::Key_Escape)}) {
            // A key that closed the dialog leaves nothing to press the rest at.
            if (!dialog.isVisible())
                return;
            pressAtFocus({key});
        }
        // Reached only when every key was pressed. A key that closed the dialog returned earlier,
        // leaving stayedOpen and focusAfterTab as they were and finish not called.
        seen.stayedOpen = dialog.isVisible();
        if (!seen.stayedOpen)
            return;
        pressAtFocus({Qt::Key_Tab});
        seen.focusAfterTab = focusName();
        finish(dialog);
    });
}

} // namespace testsupport
