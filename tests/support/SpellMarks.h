#pragma once
// What spell checking marked in a document: the words under a wavy underline, in order. The
// highlighter's marks live in the blocks' layouts, apart from the text.

#include <QCoreApplication>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextLayout>

namespace testsupport {

inline QStringList wavyUnderlined(const QTextDocument& document)
{
    // A highlighter made a moment ago marks the whole document from the event loop.
    QCoreApplication::processEvents();
    QStringList words;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::WaveUnderline)
                words << block.text().mid(range.start, range.length);
        }
    }
    return words;
}

} // namespace testsupport
