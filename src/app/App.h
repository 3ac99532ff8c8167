#pragma once
// The application object. Its open event runs the start-up sequence of the shared services and
// then hands over to the invisible start-up window, which decides what the user sees first.
//
// The program quits only where it says so: closing the main window (outside translation-template
// mode), Quit in the File menu, and Cancel or the close box of the user-agreement window. Hidden
// windows (the start-up and the splash window) stay alive until then, so Qt's rule of quitting
// when the last visible window closes is switched off.

#include <QApplication>
#include <QList>
#include <QUrl>

class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);

    // The one application object, or nullptr before it exists (or in a test that made a plain
    // QApplication).
    static App* instance();

    // Delivers the open event once the event loop runs, then runs the loop; when it ends,
    // releases the cached bundle texts. Returns the loop's exit code.
    int run();

    // The open event: the start-up sequence, then the start-up window and its decision, run a
    // second time on the same window as the framework did (both runs show one window).
    void Event_Open();

    // The files and folders named on the program's command line (what Qt leaves of argc and
    // argv once it has taken its own options), kept for the main window, which adds them as a
    // drop of them would be added. Each argument is taken as the bytes given, made absolute
    // against the working folder now, while that is still the folder the user meant; an
    // empty argument names nothing and is left out. There are no options: "-x" names an item.
    void setItemsGiven(int argc, char** argv);
    // Hands the kept items over once, as file URLs carrying their bytes percent-encoded;
    // empty afterwards.
    QList<QUrl> takeItemsGiven();

    // The program's version numbers, from the build's version "major.minor.patch".
    static int MajorVersion();
    static int MinorVersion();

    // Closes every window still shown, so each runs its own close steps, then ends the event
    // loop with exit code 0; the hidden windows go with the application object.
    static void quitProgram();

    // Delivers every event of the program. An exception that a handler let through stops at
    // this edge and is reported (qWarning), so one failing click cannot end the program with
    // the user's work; the event then counts as not handled.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void Constructor();

    QList<QUrl> itemsGiven_;
};
