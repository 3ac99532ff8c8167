#pragma once
// Stand-in for the language window until its own issue builds it: an empty window with
// the real one's title and size, one instance created on first use and gone when closed.
// The later window replaces this file and keeps its name and accessor.

#include <QWidget>

class frmLangs : public QWidget {
    Q_OBJECT
public:
    // The single instance, created on first use.
    static frmLangs* instance();
    // The instance when it exists, else nullptr; never creates it.
    static frmLangs* existing();

private:
    frmLangs();
};
