// The filter-set file's reader and writer.
//
// Reading: the text is taken line by line ("\n", with a "\r" before it dropped too); blank
// lines and lines of white space only are skipped. A line whose text, after its leading white
// space, begins with one of the five keys (any letter case) is a key line, and its value is
// all that follows the key's "=" up to the line's end, untrimmed: a path holding "=" or "dir="
// comes back whole. Every other line is a filter row without its leading white space; its
// trailing blanks stay, so "Add suffix > " keeps its empty value. A later line of a key
// overrides an earlier one; rows and files keep the order in which they stand.
//
// The file is taken as UTF-8 text, and each line's bytes are walked beside its text: a value
// that names an item is kept only when its bytes survive as text.

#include "filters/FilterSetFile.h"

#include "app/modUsefulFunctions.h"
#include "engine/NameText.h"
#include "platform/TextFiles.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filters {
namespace {

const QLatin1String kDir("DIR=");
const QLatin1String kFile("FILE=");
const QLatin1String kDeleteOriginals("DELORIG=");
const QLatin1String kOriginalLocation("SAVEIN=");
const QLatin1String kNewFolder("NEWFOLDER=");

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Reads a key line into the set; false when the line begins with no key. lineBytes: the
// line's bytes in the file, of which the line is the text.
bool readKeyLine(QStringView line, QByteArrayView lineBytes, FilterSet& set)
{
    const auto valueAfter = [line](QLatin1String key) -> std::optional<QString> {
        if (!line.startsWith(key, Qt::CaseInsensitive))
            return std::nullopt;
        return line.mid(key.size()).toString();
    };
    // The blanks and the key before a value are text of their own, which no bad byte or NUL
    // can be part of; so the value's bytes survive as text exactly when the line's do.
    const auto faithful = [&] {
        if (engine::bytesSurviveAsText(lineBytes))
            return true;
        ++set.leftOut;
        return false;
    };
    // Most lines of a long file are files: their key is tried first. A line that begins with
    // a plain ASCII character no key begins with is a row without further comparing (a letter
    // beyond ASCII may still fold to a key's first letter).
    const char16_t first = line.front().unicode();
    if (first < 0x80 && !std::strchr("DdFfNnSs", char(first)))
        return false;
    if (auto file = valueAfter(kFile)) {
        if (faithful())
            set.files.append(std::move(*file));
        else
            set.filesLeftOut.append(lineBytes.toByteArray().mid(lineBytes.toByteArray().indexOf('=') + 1));
    } else if (auto folder = valueAfter(kDir)) {
        set.lastFolder = faithful() ? std::move(*folder) : QString();
    } else if (auto deleteOriginals = valueAfter(kDeleteOriginals)) {
        set.deleteOriginals = modUsefulFunctions::cBool(*deleteOriginals);
    } else if (auto originalLocation = valueAfter(kOriginalLocation)) {
        set.originalLocation = modUsefulFunctions::cBool(*originalLocation);
    } else if (auto newFolder = valueAfter(kNewFolder)) {
        set.newFolder = faithful() ? std::move(*newFolder) : QString();
    } else {
        return false;
    }
    return true;
}

} // namespace

FilterSet parseFilterSet(const QByteArray& bytes)
{
    FilterSet set;
    // The decoder drops a byte-order mark at the start and keeps every "\n" as one of its own,
    // so the text's lines and the bytes' lines pair up one by one.
    const QString text = QString::fromUtf8(bytes);
    const QStringView all(text);
    const QByteArrayView allBytes(bytes);
    qsizetype byteFrom = allBytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (qsizetype from = 0; from <= all.size();) {
        qsizetype end = all.indexOf(u'\n', from);
        if (end < 0)
            end = all.size();
        qsizetype byteEnd = allBytes.indexOf('\n', byteFrom);
        if (byteEnd < 0)
            byteEnd = allBytes.size();
        QStringView line = all.sliced(from, end - from);
        QByteArrayView lineBytes = allBytes.sliced(byteFrom, byteEnd - byteFrom);
        from = end + 1;
        byteFrom = byteEnd + 1;
        if (line.endsWith(u'\r')) {
            line.chop(1);
            lineBytes.chop(1);
        }
        qsizetype start = 0;
        while (start < line.size() && line.at(start).isSpace())
            ++start;
        if (start == line.size())
            continue;
        line = line.mid(start);
        if (!readKeyLine(line, lineBytes, set))
            set.rows.append(line.toString());
    }
    return set;
}

bool fitsOneLine(const QString& text)
{
    return !text.contains(u'\n') && !text.contains(u'\r');
}

QString writeFilterSet(const FilterSet& set)
{
    QString out;
    const auto line = [&out](QLatin1String key, const QString& value) {
        out += key;
        out += value;
        out += u'\n';
    };
    for (const QString& row : set.rows)
        if (fitsOneLine(row))
            line(QLatin1String(), row);
    for (const QString& path : set.files)
        if (fitsOneLine(path))
            line(kFile, path);
    if (set.lastFolder && fitsOneLine(*set.lastFolder))
        line(kDir, *set.lastFolder);
    line(kDeleteOriginals, boolText(set.deleteOriginals));
    line(kOriginalLocation, boolText(set.originalLocation));
    line(kNewFolder, set.newFolder && fitsOneLine(*set.newFolder) ? *set.newFolder : QString());
    return out;
}

bool saveFilterSetFile(const QString& path, const QString& text)
{
    return platform::writeTextAtomically(path, text);
}

std::optional<QByteArray> readFilterSetFile(const QString& path)
{
    int error = 0;
    return readFilterSetFile(QFile::encodeName(path), &error);
}

std::optional<QByteArray> readFilterSetFile(const QByteArray& nativePath, int* error)
{
    // Opened without waiting, so a FIFO with no writer cannot hold the window up; only a
    // regular file is read.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = S_ISDIR(info.st_mode) ? EISDIR : 0;
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = errno != 0 ? errno : EIO;
        ::close(fd);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = errno != 0 ? errno : EIO;
        return std::nullopt;
    }
    return bytes;
}

} // namespace filters
