/*
 * Underlines unrecognized words in a text document with a red wave, using Hunspell dictionaries
 * found in the standard data folders. A language code becomes a .dic path with a matching .aff
 * file, with English as the fallback. Loaded dictionaries are shared by path through weak
 * pointers, so one stays loaded only while some highlighter holds it. Each Speller converts words
 * to its dictionary's encoding and remembers verdicts. The highlighter splits every block at word
 * boundaries and asks only about runs that look like words.
 */
#include "platform/SpellChecking.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>

#include <hunspell.hxx>

#include <map>

namespace platform {

// One loaded dictionary. Hunspell wants words in the dictionary's own encoding.
class Speller {
public:
    Speller(const QString& dicPath, const QString& affPath)
        : path_(dicPath)
        , hunspell_(QFile::encodeName(affPath).constData(), QFile::encodeName(dicPath).constData())
        , encoder_(hunspell_.get_dict_encoding().c_str())
    {
    }

    const QString& path() const { return path_; }
    // A dictionary whose declared encoding Qt cannot encode into is unusable, and sharedSpeller
    // then hands out no speller.
    bool usable() const { return encoder_.isValid(); }

    bool isKnown(const QString& word)
    {
        const auto cached = verdicts_.constFind(word);
        if (cached != verdicts_.cend())
            return *cached;
        const QByteArray bytes = encoder_.encode(word);
        const bool known = hunspell_.spell(std::string(bytes.constData(), size_t(bytes.size())));
        // Text repeats its words: a page's log asks for the same few hundred again and again.
        if (verdicts_.size() >= kMostVerdicts)
            verdicts_.clear();
        verdicts_.insert(word, known);
        return known;
    }

private:
    static constexpr qsizetype kMostVerdicts = 50000;

    QString path_;
    Hunspell hunspell_;
    QStringEncoder encoder_;
    QHash<QString, bool> verdicts_;
};

namespace {

// Longer runs of letters are no words (Hunspell's own limit is 100 bytes).
constexpr qsizetype kLongestWord = 100;

QStringList dictionaryFolders()
{
    QStringList folders;
    for (const char* name : {"hunspell", "myspell", "myspell/dicts"})
        folders += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QLatin1String(name),
                                             QStandardPaths::LocateDirectory);
    return folders;
}

QString affixFileOf(const QString& dicPath)
{
    // Drops the last four characters, the ".dic" suffix, so "/x/de_DE.dic" gives "/x/de_DE.aff".
    return dicPath.left(dicPath.size() - 4) + QStringLiteral(".aff");
}

bool installed(const QString& dicPath)
{
    return QFileInfo(dicPath).isFile() && QFileInfo(affixFileOf(dicPath)).isFile();
}

// "de" looks for "de_DE", "de", then any "de_*"; each in every folder before the next name.
QString installedDictionary(const QString& code)
{
    // A code with a slash or a leading dot would build a path reaching past the dictionary
    // folders, so it finds nothing.
    if (code.isEmpty() || code.contains(QLatin1Char('/')) || code.startsWith(QLatin1Char('.')))
        return {};
    const QStringList folders = dictionaryFolders();
    for (const QString& stem : {code + QLatin1Char('_') + code.toUpper(), code}) {
        for (const QString& folder : folders) {
            const QString path = QDir(folder).filePath(stem + QStringLiteral(".dic"));
            if (installed(path))
                return path;
        }
    }
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QStringList regional =
            dir.entryList({code + QStringLiteral("_*.dic")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& name : regional) {
            if (installed(dir.filePath(name)))
                return dir.filePath(name);
        }
    }
    return {};
}

// Loaded dictionaries by path, alive while a highlighter holds them.
std::shared_ptr<Speller> sharedSpeller(const QString& dicPath)
{
    static std::map<QString, std::weak_ptr<Speller>> loaded;
    // An expired entry locks to null, and the dictionary is loaded again in its place.
    if (std::shared_ptr<Speller> speller = loaded[dicPath].lock())
        return speller;
    auto speller = std::make_shared<Speller>(dicPath, affixFileOf(dicPath));
    if (!speller->usable())
        return nullptr;
    loaded[dicPath] = speller;
    return speller;
}

QTextCharFormat unknownWordFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

bool worthChecking(QStringView word)
{
    if (word.size() > kLongestWord)
        return false;
    bool letter = false;
    for (QChar c : word) {
        // Runs with a digit, such as "mp3", and runs with no letter at all, such as punctuation,
        // are never flagged.
        if (c.isDigit())
            return false;
        letter = letter || c.isLetter();
    }
    return letter;
}

} // namespace

QString spellDictionaryFor(const QString& languageCode)
{
    const QString own = installedDictionary(languageCode.trimmed().toLower());
    return own.isEmpty() ? installedDictionary(QStringLiteral("en")) : own;
}

SpellHighlighter::SpellHighlighter(QTextDocument* document, const QString& languageCode)
    : QSyntaxHighlighter(document)
{
    const QString path = spellDictionaryFor(languageCode);
    if (!path.isEmpty())
        speller_ = sharedSpeller(path);
}

SpellHighlighter::~SpellHighlighter() = default;

QString SpellHighlighter::dictionary() const
{
    return speller_ ? speller_->path() : QString();
}

void SpellHighlighter::highlightBlock(const QString& text)
{
    if (!speller_ || text.isEmpty())
        return;
    static const QTextCharFormat unknown = unknownWordFormat();
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    while (words.position() < text.size()) {
        // The finder also stops at word ends and around spaces and punctuation; only segments that
        // begin at a word start are checked.
        const bool startsWord = words.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem);
        const qsizetype start = words.position();
        const qsizetype end = words.toNextBoundary();
        // toNextBoundary returns -1 when no boundary is left, which ends the walk.
        if (end < 0)
            break;
        const QStringView word = QStringView(text).mid(start, end - start);
        if (startsWord && worthChecking(word) && !speller_->isKnown(word.toString()))
            setFormat(int(start), int(end - start), unknown);
    }
}

SpellHighlighter* enableSpellChecking(QPlainTextEdit* area, const QString& languageCode)
{
    // The highlighter becomes a child of the area's document, which deletes it along with itself.
    // It highlights nothing when no dictionary, not even an English one, was found.
    return new SpellHighlighter(area->document(), languageCode);
}

} // namespace platform
