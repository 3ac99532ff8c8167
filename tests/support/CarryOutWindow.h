#pragma once
// For tests that carry items out into a save folder through the main window's renaming run.

#include <QStringList>

#include <memory>

class frmMain;

namespace testsupport {

// A main window made on first use (the languages started, automatic testing off) and kept
// until reset().
class CarryOutWindow {
public:
    CarryOutWindow();
    ~CarryOutWindow();
    CarryOutWindow(const CarryOutWindow&) = delete;
    CarryOutWindow& operator=(const CarryOutWindow&) = delete;

    frmMain& window();
    void reset();

    // Carries the items out into the save folder as a renaming run of the window does
    // ("Original location" clear, "Delete originals" as asked, no filter row, so each keeps its
    // name): its checks, its carry-out and its rows, given as "ok TEXT" and "error TEXT". What
    // the run asked the user is added to asked, where given.
    QStringList renameInto(const QStringList& items, const QString& saveFolder, bool deleteOriginals,
                           QStringList* asked = nullptr);

private:
    std::unique_ptr<frmMain> window_;
};

} // namespace testsupport
