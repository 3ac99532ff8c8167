#pragma once
// The main window's toolbar: eleven tool items, each a QAction found by its name. The main
// window reaches the Test and Rename items by their positions 6 and 7; every other user finds
// an item by its name. Separators are named items too (captioned "Untitled"), so window
// translation and icon overrides visit them like the others.
//
// A long caption is shown on two lines under its icon (its text stays one line), so that every
// item fits the main window's default width in every shipped language.

#include <QToolBar>

class QAction;

class Toolbar1 : public QToolBar {
    Q_OBJECT
public:
    explicit Toolbar1(QWidget* parent = nullptr);

    // The items as built, in position order; owned by the toolbar.
    QAction* tiAdd = nullptr;
    QAction* tiAddFolder = nullptr;
    QAction* tiSearch = nullptr;
    QAction* ToolItem1 = nullptr;
    QAction* tiRemove = nullptr;
    QAction* ToolItem3 = nullptr;
    QAction* tiTest = nullptr;
    QAction* tiRename = nullptr;
    QAction* ToolItem2 = nullptr;
    QAction* tiPrefs = nullptr;
    QAction* tbWebsite = nullptr;

    // The item at a position counted from 0, or nullptr past the end.
    QAction* item(int position) const;

protected:
    void actionEvent(QActionEvent* event) override;

private:
    void Constructor();
    // Shows the item's caption on two lines when it is long, on one otherwise.
    void fitCaption(QAction* item);
};
