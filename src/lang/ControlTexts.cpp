/*
 * Sorts each control into one ControlKind with qobject_cast, and reads or writes its caption
 * through the matching Qt text or title call. Both text functions switch on controlKind, so a kind
 * without a caption is neither read nor written. controlKey builds the caption key that
 * translation and harvesting both use.
 */
#include "lang/ControlTexts.h"

#include "platform/Form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace modLanguages {

ControlKind controlKind(const QObject* control)
{
    // The first cast that fits decides, so subclasses count as their base kind. A null control
    // fits no cast and comes out as Other.
    if (qobject_cast<const QLabel*>(control))
        return ControlKind::Label;
    if (qobject_cast<const QPushButton*>(control))
        return ControlKind::PushButton;
    // Every QToolButton counts as PictureButton.
    if (qobject_cast<const QToolButton*>(control))
        return ControlKind::PictureButton;
    if (qobject_cast<const QCheckBox*>(control))
        return ControlKind::CheckBox;
    if (qobject_cast<const QRadioButton*>(control))
        return ControlKind::RadioButton;
    if (qobject_cast<const QGroupBox*>(control))
        return ControlKind::GroupBox;
    if (qobject_cast<const QTabWidget*>(control))
        return ControlKind::TabPanel;
    if (qobject_cast<const QToolBar*>(control))
        return ControlKind::Toolbar;
    return ControlKind::Other;
}

QString controlText(const QObject* control)
{
    switch (controlKind(control)) {
    case ControlKind::Label:
        return static_cast<const QLabel*>(control)->text();
    case ControlKind::PushButton:
    case ControlKind::PictureButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
        // The four button kinds share QAbstractButton::text.
        return static_cast<const QAbstractButton*>(control)->text();
    case ControlKind::GroupBox:
        return static_cast<const QGroupBox*>(control)->title();
    default:
        // Tab panels, toolbars and Other return an empty text.
        return QString();
    }
}

void setControlText(QObject* control, const QString& text)
{
    switch (controlKind(control)) {
    case ControlKind::Label:
        static_cast<QLabel*>(control)->setText(text);
        break;
    case ControlKind::PushButton:
    case ControlKind::PictureButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
        static_cast<QAbstractButton*>(control)->setText(text);
        break;
    case ControlKind::GroupBox:
        static_cast<QGroupBox*>(control)->setTitle(text);
        break;
    // Controls of the other kinds are left unchanged.
    default:
        break;
    }
}

QString controlKey(const QString& windowKey, const QObject* control)
{
    // Case is kept here. "FRMLANGS" and "cmdOK" give "FRMLANGS_cmdOK", an index of 3 gives
    // "FRMLANGS_cmdOK3", and an index of 0 or below adds nothing.
    QString key = windowKey + QLatin1Char('_') + control->objectName();
    const int index = platform::controlIndex(control);
    if (index > 0)
        key += QString::number(index);
    return key;
}

} // namespace modLanguages
