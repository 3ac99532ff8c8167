#pragma once
// Spell checking for text areas, which Qt's own lack: a highlighter over Hunspell that marks
// each word its dictionary does not know with the usual red wavy underline. It only paints:
// the text, its undo history and its modified state stay as they are.
//
// Dictionaries are the Hunspell ones ("<name>.aff" beside "<name>.dic") in a "hunspell" or
// "myspell" folder of the data folders (the user's first, then the system's, as
// XDG_DATA_HOME and XDG_DATA_DIRS give them). For a language code such as "de" the first of
// "de_DE", "de" and any other "de_*" (in name order) that is installed serves; a language
// without one falls back to English, and without an English one either nothing is marked.
// A dictionary is loaded when a highlighter first needs it and shared by every highlighter
// that uses it; it is freed with the last of them.

#include <QString>
#include <QSyntaxHighlighter>

#include <memory>

class QPlainTextEdit;

namespace platform {

class Speller;

// The dictionary (the path of its ".dic" file) that spell checking in the language uses;
// English when the language has none; empty when neither is installed.
QString spellDictionaryFor(const QString& languageCode);

class SpellHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // Belongs to the document, like every highlighter.
    SpellHighlighter(QTextDocument* document, const QString& languageCode);
    ~SpellHighlighter() override;

    // The ".dic" path of the dictionary in use; empty when there is none.
    QString dictionary() const;

protected:
    void highlightBlock(const QString& text) override;

private:
    std::shared_ptr<Speller> speller_;
};

// Gives the area spell checking in the language's dictionary (see above).
SpellHighlighter* enableSpellChecking(QPlainTextEdit* area, const QString& languageCode);

} // namespace platform
