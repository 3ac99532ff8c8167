#pragma once
// The HTML viewer: shows a page from the text it is given (setHtml) and nothing else. It runs
// no scripts and loads no resource a page names (no picture, style sheet or frame, from a local
// file or from the network), so a fetched page cannot make it read a file of this machine.
// Links do not navigate: a link to an anchor of the page itself scrolls to it, every other
// link only emits anchorClicked for the window to decide.

#include <QTextBrowser>

namespace platform {

class HtmlViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit HtmlViewer(QWidget* parent = nullptr);

    // Refuses every request. A picture gets an empty (transparent) one-pixel picture, any other
    // resource empty content. Answering with nothing would not do: the document would then read
    // a local file itself, and the picture handler would load the named file directly.
    QVariant loadResource(int type, const QUrl& name) override;
};

} // namespace platform
