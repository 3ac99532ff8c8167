#pragma once
// Stand-in for the preferences window until its own issue builds it: an empty window with
// the real one's title and size, one instance created on first use and gone when closed.
// The later window replaces this file and keeps its name and accessor.

#include <QWidget>

class frmPrefs : public QWidget {
    Q_OBJECT
public:
    // The single instance, created on first use.
    static frmPrefs* instance();
    // The instance when it exists, else nullptr; never creates it.
    static frmPrefs* existing();

private:
    frmPrefs();
};
