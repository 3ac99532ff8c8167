/*
 * A text browser that opens no link and loads nothing: a click on an anchor in the same page
 * scrolls to it, every picture is drawn as one transparent pixel, and every other resource is
 * empty.
 */
#include "platform/HtmlViewer.h"

#include <QBuffer>
#include <QImage>
#include <QTextDocument>
#include <QUrl>

namespace platform {
namespace {

QByteArray emptyPicture()
{
    // Made once, on first use, and shared by later calls.
    static const QByteArray png = [] {
        QImage pixel(1, 1, QImage::Format_ARGB32);
        pixel.fill(Qt::transparent);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        pixel.save(&buffer, "PNG");
        return bytes;
    }();
    return png;
}

} // namespace

HtmlViewer::HtmlViewer(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        if (link.isRelative() && link.path().isEmpty() && link.hasFragment())
            scrollToAnchor(link.fragment());
    });
}

QVariant HtmlViewer::loadResource(int type, const QUrl&)
{
    if (type == QTextDocument::ImageResource)
        return emptyPicture();
    return QByteArray("");
}

} // namespace platform
