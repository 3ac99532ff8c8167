#include "app/modUsefulFunctions.h"

#include "app/modOrvask.h"
#include "platform/CheckedRemoval.h"
#include "platform/SourceTraits.h"
#include "platform/FileDescriptor.h"
#include "platform/Threads.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace modUsefulFunctions {

QDateTime Now()
{
    return QDateTime::currentDateTime();
}

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Length of the decimal number at the start of `text` (sign, digits, fraction, exponent),
// 0 when there is none.
qsizetype leadingNumberLength(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    // An exponent counts only when digits follow it ("2e" is the number 2 and a letter).
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

} // namespace

qint32 cInt(const QString& text)
{
    QStringView rest(text);
    while (!rest.isEmpty() && rest.front().isSpace())
        rest = rest.mid(1);
    const qsizetype length = leadingNumberLength(rest);
    if (length == 0)
        return 0;
    // The C locale: the decimal mark is "." whatever the user's locale. Overflow gives an
    // infinity, which is clamped below.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    const QByteArray number = rest.left(length).toLatin1();
    const double value = ::strtod_l(number.constData(), nullptr, cLocale);
    const double whole = std::trunc(value);
    if (whole >= static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (whole <= static_cast<double>(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(whole);
}

bool isNumeric(const QString& text)
{
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && leadingNumberLength(trimmed) == trimmed.size();
}

bool cBool(const QString& text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || text == QLatin1String("1") || text == QLatin1String("-1");
}

QString PadZero(const QString& text, qint32 width)
{
    const qsizetype zeros = zerosToPad(text.size(), width);
    return zeros == 0 ? text : text.rightJustified(text.size() + zeros, QLatin1Char('0'));
}

qsizetype zerosToPad(qsizetype length, qint32 width)
{
    constexpr qint32 widest = 255;
    return std::max<qsizetype>(0, std::min(width, widest) - length);
}

QString formatDate(const QDateTime& date, const QString& mask)
{
    const QDate day = date.date();
    const QTime time = date.time();
    const auto two = [](int value) { return PadZero(QString::number(value), 2); };
    QString result = mask;
    result.replace(QLatin1String("YYYY"), QString::number(day.year()), Qt::CaseSensitive);
    result.replace(QLatin1String("MM"), two(day.month()), Qt::CaseSensitive);
    result.replace(QLatin1String("DD"), two(day.day()), Qt::CaseSensitive);
    result.replace(QLatin1String("hh"), two(time.hour()), Qt::CaseSensitive);
    result.replace(QLatin1String("mm"), two(time.minute()), Qt::CaseSensitive);
    result.replace(QLatin1String("ss"), two(time.second()), Qt::CaseSensitive);
    return result;
}

namespace {

// Reads the text with the mask's tokens as digit groups and its other characters as
// themselves. A token met twice must read the same value both times.
bool parseWithMask(const QString& text, const QString& mask, QDateTime& date)
{
    struct Token {
        QLatin1String name;
        const char* digits;
    };
    // Year, month, day, hour, minute, second: the order of the fields below.
    static const Token kTokens[] = {{QLatin1String("YYYY"), "(\\d{1,4})"}, {QLatin1String("MM"), "(\\d{2})"},
                                    {QLatin1String("DD"), "(\\d{2})"},     {QLatin1String("hh"), "(\\d{2})"},
                                    {QLatin1String("mm"), "(\\d{2})"},     {QLatin1String("ss"), "(\\d{2})"}};
    QString pattern;
    QList<int> fieldOfGroup;
    for (qsizetype at = 0; at < mask.size();) {
        int found = -1;
        for (int t = 0; t < 6 && found < 0; ++t)
            if (QStringView(mask).mid(at).startsWith(kTokens[t].name))
                found = t;
        if (found < 0) {
            pattern += QRegularExpression::escape(mask.mid(at, 1));
            ++at;
        } else {
            pattern += QLatin1String(kTokens[found].digits);
            fieldOfGroup.append(found);
            at += kTokens[found].name.size();
        }
    }
    if (fieldOfGroup.isEmpty())
        return false;
    const QRegularExpressionMatch match =
        QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text);
    if (!match.hasMatch())
        return false;
    const QDate day = date.date();
    const QTime time = date.time();
    int fields[6] = {day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second()};
    bool read[6] = {};
    for (qsizetype group = 0; group < fieldOfGroup.size(); ++group) {
        const int field = fieldOfGroup[group];
        const int value = match.captured(int(group) + 1).toInt();
        if (read[field] && fields[field] != value)
            return false;
        fields[field] = value;
        read[field] = true;
    }
    const QDate parsedDay(fields[0], fields[1], fields[2]);
    const QTime parsedTime(fields[3], fields[4], fields[5]);
    if (!parsedDay.isValid() || !parsedTime.isValid())
        return false;
    date = QDateTime(parsedDay, parsedTime);
    return true;
}

} // namespace

bool parseDate(const QString& text, const QString& mask, QDateTime& date)
{
    // The ISO forms are masks of their own.
    for (const QString& form : {mask, QStringLiteral("YYYY-MM-DD"), QStringLiteral("YYYY-MM-DDThh:mm:ss"),
                                QStringLiteral("YYYY-MM-DD hh:mm:ss")})
        if (parseWithMask(text, form, date))
            return true;
    return false;
}

QString getFileExtension(const QString& path)
{
    if (path.isEmpty())
        return {};
    // Only the name is looked at: the text after the last "/".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/')))
        return {};
    return path.mid(dot + 1);
}

QString getApplicationData()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString getPreferences()
{
    return getApplicationData();
}

QString getProgramFolder()
{
    const QString folder = QDir(getApplicationData()).filePath(modOrvask::rbProgName);
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    return folder;
}

QString getDefaultFolder()
{
    return QDir(getApplicationData()).filePath(modOrvask::rbProgName + QStringLiteral("/Developer/Templates/Work"));
}

void AdjustButtons(QWidget* window)
{
    Q_UNUSED(window);
}

namespace {

bool writeAll(int fd, const char* data, ssize_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

// The system call of every flush: fsync writes a copy's attributes (its length, group, list and
// permission bits) with its data. fdatasync would leave all but the length to the file
// system's own time, so a crash right after a move could find the copy without them.
constexpr SystemFlush kSystemFlush = &::fsync;

int systemFlush(int descriptor, SystemFlush system)
{
    return system(descriptor) == 0 ? 0 : errno;
}

FlushCall flushCall;

// Removes the file a failed copy made, where its name still names that very file: whatever
// another program has put in its place stays (platform::FolderWalk::remove). Where that one was
// set aside and could not get its name back, failure tells where it stands.
void removeMadeFile(const QByteArray& path, const platform::EntryIdentity& made, CopyFailure* failure)
{
    const qsizetype slash = path.lastIndexOf('/');
    platform::FolderWalk folder(slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash));
    const platform::RemovalOutcome removal = folder.remove(path.mid(slash + 1), {made, std::nullopt});
    if (removal.what == platform::RemovalOutcome::SetAside && failure)
        failure->setAside = folder.pathOf(removal.asideName);
}

} // namespace

void setFlushCall(FlushCall call)
{
    flushCall = std::move(call);
}

int flushToDisk(int descriptor)
{
    const FlushCall call = flushCall ? flushCall : FlushCall(systemFlush);
    return platform::runOnSystemThread(descriptor, [call](int own) { return call(own, kSystemFlush); });
}

bool CopyFileToBinary(const QString& source, const QString& destination, CopyFailure* failure)
{
    return CopyFileToBinary(QFile::encodeName(source), QFile::encodeName(destination), failure);
}

bool CopyFileToBinary(const QByteArray& source, const QByteArray& destinationName, CopyFailure* failure,
                      CopyFlush flush, platform::EntryIdentity* made)
{
    using platform::FileDescriptor;
    constexpr ssize_t chunkSize = 20480;
    // Records why the copy failed; error is the errno of the call just made, or 0.
    const auto fail = [failure](int error, bool atDestination) {
        if (failure)
            *failure = CopyFailure{error, atDestination, {}};
        return false;
    };
    if (source.isEmpty() || destinationName.isEmpty())
        return fail(0, false);

    // Non-blocking so that a FIFO given as the source cannot hang the open; it is refused
    // below like any other item that is not a regular file.
    FileDescriptor in(::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.valid())
        return fail(errno, false);
    struct stat sourceInfo {};
    if (::fstat(in.get(), &sourceInfo) != 0)
        return fail(errno, false);
    if (!S_ISREG(sourceInfo.st_mode))
        return fail(0, false);
    const int inFlags = ::fcntl(in.get(), F_GETFL);
    if (inFlags < 0 || ::fcntl(in.get(), F_SETFL, inFlags & ~O_NONBLOCK) != 0)
        return fail(errno, false);
    // Read before the first byte: reading may move the source's access time.
    platform::SourceTraits traits(in.get(), sourceInfo);

    // O_EXCL: a new regular file or nothing. Whatever has the name already (a file, the source
    // itself, a link, a FIFO) stays as it is, and a link is not followed. Open to its owner alone
    // from the start, it takes the source's group, attributes, list and permission bits before a
    // byte is in it: a private file's copy is never readable by others, not even while it fills.
    FileDescriptor out(::open(destinationName.constData(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0600));
    if (!out.valid())
        return fail(errno, true);
    const std::optional<platform::EntryIdentity> copy = platform::identityOf(out.get(), "");
    if (!copy)
        return fail(errno, true);

    struct stat copied {};
    const auto filled = [&]() -> bool {
        if (const int error = traits.giveGroupAndAttributes(out.get()))
            return fail(error, true);
        if (const int error = traits.giveAccess(out.get()))
            return fail(error, true);
        // On the heap: the copy runs on a worker's own stack, which is kept small.
        std::vector<char> buffer(chunkSize);
        for (;;) {
            const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return fail(errno, false);
            }
            if (got == 0)
                break;
            if (!writeAll(out.get(), buffer.data(), got))
                return fail(errno, true);
            platform::YieldToNextThread();
        }
        // Every write moved the copy's times. Set before the flush, so that it writes them too.
        if (const int error = traits.giveTimes(out.get()))
            return fail(error, true);
        if (flush == CopyFlush::Disk) {
            if (const int error = flushToDisk(out.get()))
                return fail(error, true);
        }
        if (!out.close())
            return fail(errno, true);

        // The name must still name the file made, now of the source's length.
        struct stat original {};
        platform::EntryIdentity named;
        if (!platform::readEntry(AT_FDCWD, destinationName.constData(), copied, named))
            return fail(errno, true);
        if (!platform::sameIdentity(*copy, named))
            return fail(0, true);
        if (::fstat(in.get(), &original) != 0)
            return fail(errno, false);
        if (static_cast<qint64>(copied.st_size) != static_cast<qint64>(original.st_size))
            return fail(0, true);
        return true;
    };
    if (!filled()) {
        // A copy that fails leaves nothing behind, so that a retry finds the name free.
        removeMadeFile(destinationName, *copy, failure);
        return false;
    }
    if (made)
        *made = *copy;
    return true;
}

std::vector<qsizetype> moveOrder(const QStringList& rows, bool up)
{
    const qsizetype n = rows.size();
    if (n == 0)
        return {};
    static const QString separator = QStringLiteral("|||");
    const QString& edgeRow = rows.at(up ? 0 : n - 1);
    const qsizetype edgeFlag = edgeRow.lastIndexOf(separator);
    if (edgeFlag < 0 || QStringView(edgeRow).mid(edgeFlag + 3) == QLatin1String("1"))
        return {};

    // Only "1" selects; any other flag keeps the row in place among the unselected ones, so
    // no row can drop out of the list.
    const auto selected = [&](qsizetype i) {
        const QString& row = rows.at(i);
        const qsizetype flag = row.lastIndexOf(separator);
        return flag >= 0 && QStringView(row).mid(flag + 3) == QLatin1String("1");
    };

    constexpr qsizetype empty = -1;
    std::vector<qsizetype> order(static_cast<size_t>(n), empty);
    std::vector<bool> isSelected(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        isSelected[static_cast<size_t>(i)] = selected(i);
        if (!isSelected[static_cast<size_t>(i)])
            continue;
        qsizetype place = i;
        if (up) {
            if (i > 0 && order[static_cast<size_t>(i - 1)] == empty)
                place = i - 1;
        } else if (i < n - 1 && order[static_cast<size_t>(i + 1)] == empty) {
            place = i + 1;
        }
        order[static_cast<size_t>(place)] = i;
    }
    qsizetype next = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (isSelected[static_cast<size_t>(i)])
            continue;
        while (next < n && order[static_cast<size_t>(next)] != empty)
            ++next;
        if (next == n)
            break;
        order[static_cast<size_t>(next)] = i;
        ++next;
    }
    return order;
}

QStringList moveArrayItems(const QStringList& rows, bool up)
{
    const std::vector<qsizetype> order = moveOrder(rows, up);
    if (order.empty())
        return rows;
    QStringList moved;
    moved.reserve(rows.size());
    for (qsizetype from : order)
        moved.append(rows.at(from));
    return moved;
}

} // namespace modUsefulFunctions
