#include "dialogs/FilterDialog.h"

#include "app/modProgramSpecific.h"
#include "app/modUsefulFunctions.h"
#include "lang/WindowTranslation.h"
#include "lang/modLanguages.h"
#include "platform/EventForwarder.h"
#include "platform/Interaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <limits>

FilterDialog::FilterDialog(FilterDialog*& slot, const char* className, const char* windowKey,
                           QSize designSize)
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                           | Qt::WindowCloseButtonHint)
    , slot_(&slot)
    , windowKey_(QString::fromLatin1(windowKey))
{
    slot = this;
    setObjectName(QString::fromLatin1(className));
    setWindowTitle(QStringLiteral("Untitled"));
    setFixedSize(designSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

FilterDialog::~FilterDialog()
{
    if (*slot_ == this)
        *slot_ = nullptr;
}

QPushButton* FilterDialog::addButton(const char* name, const char* caption, const QRect& geometry)
{
    auto* button = addControl(new QPushButton(QString::fromUtf8(caption), this), name, geometry);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLineEdit* FilterDialog::addTextField(const char* name, const QRect& geometry)
{
    auto* field = addControl(new QLineEdit(this), name, geometry);
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setFrame(true);
    return field;
}

void FilterDialog::onAction(std::span<QRadioButton* const> buttons, std::function<void(int index)> handler)
{
    for (int index = 0; index < int(buttons.size()); ++index) {
        connect(buttons[index], &QRadioButton::toggled, this, [handler, index](bool selected) {
            if (selected)
                handler(index);
        });
    }
}

void FilterDialog::setTabChain(std::initializer_list<QWidget*> controls)
{
    tabChain_ = controls;
    for (qsizetype i = 1; i < tabChain_.size(); ++i)
        QWidget::setTabOrder(tabChain_[i - 1], tabChain_[i]);
}

void FilterDialog::onKeyDown(QWidget* field, std::function<bool(QKeyEvent& key)> handler)
{
    forwardEvents(field, QEvent::KeyPress, [handler = std::move(handler)](QEvent& event) {
        return handler(static_cast<QKeyEvent&>(event));
    });
}

bool FilterDialog::isReturn(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

void FilterDialog::openSequence(QWidget* focusField)
{
    modUsefulFunctions::AdjustButtons(this);
    modLanguages::translateForm(this, windowKey_);
    // A dialog that puts the focus into no field holds it itself. Left without a focus widget,
    // the window would hand the focus to its first control when it becomes active, and there
    // Space would press a button, an arrow key switch a radio button and a letter land in a
    // text. The dialog ignores those keys, and Tab still moves on to the first control.
    if (focusField)
        focusField->setFocus();
    else
        setFocus();
}

QStringList FilterDialog::runModal()
{
    // A dialog that has closed is no instance any more: it does not show again.
    if (ended_)
        return {};
    running_ = true;
    platform::interaction().runDialog(*this);
    running_ = false;
    if (!ended_)
        reject();
    else
        deleteLater();
    // The copy is made before the event loop turns again, so before the deletion. Deleting only
    // from here also keeps the dialog whole for a run handed over from a worker thread, whose
    // caller resumes after the main stack's loop has turned.
    return theReturnValue;
}

bool FilterDialog::validateEntries(const QStringList& texts)
{
    for (const QString& text : texts) {
        if (!modProgramSpecific::ValidateEntry(text)) {
            platform::messageBox(modLanguages::getCaption(QStringLiteral("MSG_RENAME15")));
            return false;
        }
    }
    return true;
}

void FilterDialog::confirm(const QStringList& values)
{
    theReturnValue = values;
    accept();
}

void FilterDialog::done(int result)
{
    QDialog::done(result);
    end();
}

void FilterDialog::closeEvent(QCloseEvent* event)
{
    // A shown dialog's close box ends up in done() through reject(); a dialog that was never
    // shown (made by its accessor alone) closes here.
    QDialog::closeEvent(event);
    if (event->isAccepted())
        end();
}

void FilterDialog::keyPressEvent(QKeyEvent* event)
{
    // Neither button is the default or the cancel button: Return, Enter and Escape close
    // nothing. Fields that confirm on Return do so through their own key handlers.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool FilterDialog::focusNextPrevChild(bool next)
{
    // The focus chain is a ring, and where the dialog sits in it depends on the order the
    // controls were made in; Tab from the dialog starts at the chain's own beginning instead.
    if (QApplication::focusWidget() == this) {
        const auto takesFocus = [this](const QWidget* control) {
            return control->isEnabled() && control->isVisibleTo(this) && (control->focusPolicy() & Qt::TabFocus);
        };
        const auto pick = [&](auto first, auto last) {
            const auto found = std::find_if(first, last, takesFocus);
            return found == last ? nullptr : *found;
        };
        if (QWidget* control = next ? pick(tabChain_.cbegin(), tabChain_.cend())
                                    : pick(tabChain_.crbegin(), tabChain_.crend())) {
            control->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QDialog::focusNextPrevChild(next);
}

void FilterDialog::end()
{
    if (ended_)
        return;
    ended_ = true;
    if (*slot_ == this)
        *slot_ = nullptr;
    // Closed outside a run (a dialog made by its accessor alone): nothing reads it any more.
    if (!running_)
        deleteLater();
}
