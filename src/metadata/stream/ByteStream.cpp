#include "metadata/stream/ByteStream.h"

#include "metadata/stream/Yield.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace metadata {
namespace {
constexpr qint64 kBufferSize = 64 * 1024;
// What a read buffer takes from the file at a jump: the small read of a far value or block.
constexpr qint64 kJumpWindow = 32;
// How far from where a buffer's reading stands a step may land and still go on from there: back
// before it while passing bytes over pays, forward past it once that no longer pays.
constexpr qint64 kNearStep = 32;
// What a refill that follows the reading keeps on the side it comes from: the bytes before a step
// that reads on, the bytes after those asked for by a step that reads back.
constexpr qint64 kRefillMargin = 32;
// A file of up to kWholeFile bytes is read whole once its buffers have been refilled
// kRefillsBeforeWhole times.
constexpr qint64 kRefillsBeforeWhole = 1000;
constexpr qint64 kWholeFile = 8 * 1024 * 1024;
// Reading on past bytes it passes over pays until the stream has taken its file this many times.
constexpr qint64 kTimesOver = 3;
}

QString textFromBytes(QByteArrayView bytes)
{
    if (!bytes.isValidUtf8())
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

QString textFromUtf16(QByteArrayView bytes, bool littleEndian)
{
    const qsizetype size = bytes.size() / 2;
    QString text(size, Qt::Uninitialized);
    char16_t* units = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < size; ++i) {
        const auto first = static_cast<uchar>(bytes[2 * i]);
        const auto second = static_cast<uchar>(bytes[2 * i + 1]);
        units[i] = littleEndian ? char16_t(first | second << 8) : char16_t(second | first << 8);
    }
    for (qsizetype i = 0; i < size; ++i) {
        if (!QChar::isSurrogate(units[i]))
            continue;
        if (QChar::isHighSurrogate(units[i]) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]))
            ++i;
        else
            units[i] = QChar::ReplacementCharacter;
    }
    return text;
}

ByteStream::ByteStream() = default;

ByteStream::ByteStream(QByteArray data)
    : memory_(std::move(data)), inMemory_(true), open_(true), length_(memory_.size()), fileLength_(length_)
{
}

ByteStream::~ByteStream()
{
    close();
}

std::unique_ptr<ByteStream> ByteStream::openRead(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    return openRead(QFile::encodeName(path));
}

std::unique_ptr<ByteStream> ByteStream::openRead(const QByteArray& nativePath)
{
    // The readers open thousands of files in a row: one open and one fstat each, straight to
    // the system. O_NONBLOCK keeps a named pipe from blocking the open; fstat then refuses it.
    if (nativePath.isEmpty())
        return nullptr;
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto stream = std::make_unique<ByteStream>();
    stream->fd_ = fd;
    stream->length_ = info.st_size;
    stream->fileLength_ = stream->length_;
    stream->open_ = true;
    return stream;
}

std::unique_ptr<ByteStream> ByteStream::openReadWrite(const QString& path)
{
    // Unbuffered, so a failed write shows in write() itself and no bytes held back in a buffer
    // reach the file later, after the writer has taken a failed change back.
    return openFile(path, QIODevice::ReadWrite | QIODevice::Unbuffered);
}

std::unique_ptr<ByteStream> ByteStream::openFile(const QString& path, int mode)
{
    QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return nullptr;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::OpenMode(mode)))
        return nullptr;
    auto stream = std::make_unique<ByteStream>();
    stream->length_ = file->size();
    stream->fileLength_ = stream->length_;
    stream->device_ = std::move(file);
    stream->open_ = true;
    return stream;
}

std::unique_ptr<ByteStream> ByteStream::resynchronised(ByteStream& source, qint64 end)
{
    auto stream = std::make_unique<ByteStream>();
    stream->resync_ = std::make_unique<Resynchronising>();
    Resynchronising& resync = *stream->resync_;
    resync.source = &source;
    resync.start.raw = source.position();
    resync.rawEnd = qBound(resync.start.raw, end, source.length());
    resync.at = resync.start;
    resync.lastRead = resync.start;
    stream->open_ = source.isOpen();
    stream->length_ = resync.rawEnd - resync.start.raw;
    stream->fileLength_ = stream->length_;
    return stream;
}

qint64 ByteStream::resynchronise(qint64 pos, char* into, qint64 count)
{
    Resynchronising& resync = *resync_;
    Cursor& at = resync.at;
    if (pos < at.pos)
        at = pos >= resync.lastRead.pos ? resync.lastRead : resync.start;
    qint64 written = 0;
    qint64 rawAtTurn = at.raw;
    while (at.raw < resync.rawEnd && written < count) {
        // One pass may go over a large value, read or passed over: it offers the other threads a
        // turn as a walk does, by the bytes it has undone.
        if (at.raw - rawAtTurn >= EntryTurns::kBytesPerTurn) {
            rawAtTurn = at.raw;
            yieldToOthers();
        }
        // The source's bytes come through its read buffers, a piece at a time. What is left of
        // a stretch of a buffer or less is asked for whole, so that it stands in one buffer and a
        // second pass over it finds it there. Of a longer stretch, what a buffer holds from the
        // cursor on is taken as it stands, and only where neither holds the cursor's byte is the
        // source asked for a buffer from there. So a small tag inside a chunk that the walk has
        // just read costs no read of the file at all, and a large one is read once for each pass
        // over it, in reads of a whole buffer, however the reading of the tag steps through it.
        ByteStream& source = *resync.source;
        const qint64 rest = resync.rawEnd - at.raw;
        qint64 got = 0;
        const char* data = rest > kBufferSize ? source.heldBytes(at.raw, 1, &got) : nullptr;
        if (!data)
            data = source.bytesAt(at.raw, qMin(kBufferSize, rest), &got);
        got = qMin(qMin(got, kBufferSize), rest);
        if (!data || got <= 0)
            break;
        if (source.inMemory_)
            source.tookFromMemory(got);
        const auto* bytes = reinterpret_cast<const uchar*>(data);
        const qint64 pieceStart = at.raw;
        qint64 i = 0;
        while (i < got && written < count) {
            if (at.afterFF) {
                at.afterFF = false;
                if (bytes[i] == 0) {
                    ++i;
                    continue;
                }
            }
            // The bytes up to the next FF, that FF included, stand for themselves: they are taken
            // a run at a time, so the undoing looks at each byte once, where the C library looks
            // for an FF, and copies it once.
            const auto* ff = static_cast<const uchar*>(std::memchr(bytes + i, 0xFF, size_t(got - i)));
            qint64 run = (ff ? ff - bytes + 1 : got) - i;
            if (at.pos < pos) {
                const qint64 passed = qMin(run, pos - at.pos);
                at.pos += passed;
                i += passed;
                run -= passed;
                at.afterFF = bytes[i - 1] == 0xFF;
                if (run == 0)
                    continue;
            }
            const qint64 taken = qMin(run, count - written);
            if (written == 0)
                resync.lastRead = {pieceStart + i, at.pos, at.afterFF};
            std::memcpy(into + written, bytes + i, size_t(taken));
            written += taken;
            at.pos += taken;
            i += taken;
            at.afterFF = bytes[i - 1] == 0xFF;
        }
        at.raw = pieceStart + i;
    }
    if (at.raw >= resync.rawEnd && at.pos < fileLength_) {
        // The stretch ends here: what it stands for is shorter than the stretch by the zero bytes
        // left out. A position past the end (a step over bytes that were not there) comes back
        // to it.
        fileLength_ = at.pos;
        length_ = qMin(length_, fileLength_);
        pos_ = qMin(pos_, length_);
    }
    return written;
}

void ByteStream::close()
{
    if (device_)
        device_->close();
    device_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    resync_.reset();
    open_ = false;
    for (ReadBuffer& buffer : buffers_)
        buffer = {};
}

namespace {
ReadCall& readCall()
{
    static ReadCall call;
    return call;
}
} // namespace

void setReadCall(ReadCall call)
{
    readCall() = std::move(call);
}

qint64 ByteStream::readAt(qint64 pos, char* into, qint64 count)
{
    if (resync_)
        return resynchronise(pos, into, count);
    noteRead(count);
    qint64 done = 0;
    if (fd_ >= 0) {
        const ReadCall& call = readCall();
        while (done < count) {
            const size_t want = size_t(count - done);
            const off_t at = off_t(pos + done);
            const ssize_t n = call ? call(fd_, into + done, want, at) : ::pread(fd_, into + done, want, at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && readError_ == 0)
                readError_ = errno != 0 ? errno : EIO;
            if (n <= 0)
                break;
            done += n;
        }
    } else if (!device_ || !device_->seek(pos) || (done = device_->read(into, count)) < 0) {
        if (readError_ == 0)
            readError_ = EIO;
        return -1;
    }
    bytesRead_ += done;
    ++fileReads_;
    return done;
}

void ByteStream::setPosition(qint64 pos)
{
    pos_ = qBound<qint64>(0, pos, length_);
}

const char* ByteStream::heldBytes(qint64 pos, qint64 need, qint64* available)
{
    // Reading within a buffer costs nothing.
    *available = 0;
    if (inMemory_) {
        if (pos < 0 || pos >= memory_.size())
            return nullptr;
        *available = memory_.size() - pos;
        return memory_.constData() + pos;
    }
    for (const int i : {lastUsed_, 1 - lastUsed_}) {
        if (buffers_[i].holds(pos, need)) {
            lastUsed_ = i;
            return served(buffers_[i], pos, need, available);
        }
    }
    return nullptr;
}

const char* ByteStream::bytesAt(qint64 pos, qint64 need, qint64* available)
{
    if (const char* held = heldBytes(pos, need, available); held || inMemory_)
        return held;
    if (!device_ && fd_ < 0 && !resync_)
        return nullptr;
    ReadBuffer* buffer = refill(nextRefill(pos, need), pos, need);
    return buffer ? served(*buffer, pos, need, available) : nullptr;
}

const char* ByteStream::served(ReadBuffer& buffer, qint64 pos, qint64 need, qint64* available)
{
    buffer.lastRead = pos;
    buffer.lastReadEnd = pos + need;
    *available = buffer.start + buffer.size - pos;
    return buffer.bytes.constData() + (pos - buffer.start);
}

ByteStream::Refill ByteStream::nextRefill(qint64 pos, qint64 need) const
{
    Refill plan = takesWholeFile() ? Refill{leastRecentlyUsed(), 0, fileLength_, Direction::Either}
                                   : followingTheReading(pos, need);
    // Whatever a refill keeps besides the bytes asked for, it keeps from where the stream can
    // give them again: a resynchronised stream that undid them once would otherwise undo its
    // stretch again from its first byte for a margin's few bytes, at every step that reads on
    // from a small window.
    plan.start = qMax(plan.start, qMin(pos, rereadableFrom()));
    return plan;
}

ByteStream::Refill ByteStream::followingTheReading(qint64 pos, qint64 need) const
{
    Direction way = Direction::Either;
    const int buffer = continuedBuffer(pos, &way);
    if (buffer < 0)
        return jump(pos);
    return way == Direction::Forward ? readingOn(buffer, pos) : steppingBack(buffer, pos, need);
}

qint64 ByteStream::rereadableFrom() const
{
    // A resynchronised stream undoes its stretch going forward, and starts again from where its
    // last read began, or else from the stretch's start. A file gives any of its bytes.
    return resync_ ? resync_->lastRead.pos : 0;
}

int ByteStream::continuedBuffer(qint64 pos, Direction* way) const
{
    // The buffer whose reading pos goes on from, forward or back; where both buffers' readings
    // do, the one it lies nearer to, so that values just after their directory do not take the
    // directory's buffer from it.
    const bool passingOver = passingOverPays();
    int nearest = -1;
    qint64 nearestDistance = 0;
    for (const int i : {lastUsed_, 1 - lastUsed_}) {
        const ReadBuffer& buffer = buffers_[i];
        if (buffer.size == 0)
            continue;
        qint64 distance = 0;
        Direction direction = Direction::Forward;
        if (pos >= buffer.lastRead && pos - buffer.lastReadEnd <= (passingOver ? kBufferSize : kNearStep)) {
            distance = qMax<qint64>(0, pos - buffer.lastReadEnd);
        } else if (passingOver && !resync_ && buffer.grew != Direction::Forward && pos < buffer.lastRead
                   && buffer.lastRead - pos <= kNearStep) {
            distance = buffer.lastRead - pos;
            direction = Direction::Back;
        } else {
            continue;
        }
        if (nearest < 0 || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
            *way = direction;
        }
    }
    return nearest;
}

bool ByteStream::passingOverPays() const
{
    // A step that reads on past bytes it passes over, forward farther than a small window reaches
    // or back, takes bytes the walk may never use. A walk that keeps doing so over the same bytes
    // (values crafted to lie just out of each other's windows, around and around the file) would
    // read far more than the file, so such steps read on only until the stream has taken its file
    // kTimesOver times; after that each of them is a jump, and costs a small read. Reading on
    // through bytes one after another, as a directory's entries lie, stays as it is. A walk of a
    // real file reads it once or twice. The file's length is not multiplied: a sparse file may be
    // as long as a length can be.
    return bytesRead_ / kTimesOver < fileLength_;
}

ByteStream::Refill ByteStream::readingOn(int buffer, qint64 pos) const
{
    // A step forward that lands less than a buffer's size ahead of where a buffer's reading
    // stands (a small window's, once passing bytes over no longer pays) reads on: the buffer is
    // refilled from there with twice what it held, up to a whole buffer, keeping the bytes it
    // holds from there. So a walk that steps forward (chunks, atoms, objects, frames, values laid
    // out in order) costs one read per buffer of the file it passes, whatever the file's size and
    // however far apart its steps, after a dozen smaller reads where it began at a jump's small
    // window. The refill starts a few bytes before the step, so that a reader that looks back at
    // them (an ASF attribute's name, after the type and length that follow it) finds them there.
    return {buffer, qMax<qint64>(0, pos - kRefillMargin), qMin(2 * buffers_[buffer].size, kBufferSize),
            Direction::Forward};
}

ByteStream::Refill ByteStream::steppingBack(int buffer, qint64 pos, qint64 need) const
{
    // A step back of a few bytes before where a buffer's reading stands, in a buffer that did not
    // grow forward (values stored in the reverse order of their entries), reads back: the buffer
    // is refilled with twice what it held, up to a whole buffer, ending a little past the bytes
    // asked for so that reading forward through them (a block's fields) stays inside it. So such
    // values cost what values in order cost. A resynchronised stream undoes its bytes going
    // forward only, so it never reads back: a step back there (to read again what a reader
    // looked at ahead) is a jump.
    const qint64 size = qMin(2 * buffers_[buffer].size, kBufferSize);
    const qint64 before = qMax<qint64>(0, size - need - kRefillMargin);
    return {buffer, qMax<qint64>(0, pos - before), size, Direction::Back};
}

ByteStream::Refill ByteStream::jump(qint64 pos) const
{
    // Any other step is a jump: far away (a value or a block far from its directory), or back
    // farther than a few bytes. It takes a small window of kJumpWindow bytes, a small read, and
    // reading on from there grows the window. The first read of a stream takes a whole buffer:
    // every reader starts by walking the file from its start.
    const bool first = buffers_[0].size == 0 && buffers_[1].size == 0;
    if (first)
        return {leastRecentlyUsed(), pos, kBufferSize, Direction::Forward};
    return {leastRecentlyUsed(), pos, kJumpWindow, Direction::Either};
}

int ByteStream::leastRecentlyUsed() const
{
    // A jump refills the buffer read least recently, so the other keeps the bytes the walk comes
    // back to: a directory, while its values or blocks lie far away, costs one read per buffer of
    // it and not one more per entry.
    return 1 - lastUsed_;
}

bool ByteStream::takesWholeFile() const
{
    // A file of up to kWholeFile bytes whose buffers have been refilled kRefillsBeforeWhole
    // times is taken whole, in one read: its reading keeps jumping about (values scattered all
    // over it), and its few megabytes cost less than a read for each value. So such a file costs
    // at most a thousand reads and itself once more. A larger file is never held whole, so the
    // memory of a read stays within a fixed bound; its scattered values cost a small read each.
    return !resync_ && fileLength_ <= kWholeFile && refills_ >= kRefillsBeforeWhole;
}

ByteStream::ReadBuffer* ByteStream::refill(const Refill& plan, qint64 pos, qint64 need)
{
    // A refill reads on past the end of a window (Window): those bytes belong to the file and
    // are read next.
    const qint64 want = qMin(qMax(plan.size, pos - plan.start + need), fileLength_ - plan.start);
    if (want <= 0)
        return nullptr;
    ReadBuffer& buffer = buffers_[plan.buffer];
    lastUsed_ = plan.buffer;
    ++refills_;
    // A buffer keeps its memory from one fill to the next, and a refill keeps the bytes it holds
    // from its start on (a number across the buffer's end): only the rest is read, so a
    // resynchronised stream goes on undoing where it stopped.
    if (buffer.bytes.size() < want)
        buffer.bytes.resize(want);
    qint64 kept = 0;
    if (buffer.holds(plan.start, 1)) {
        kept = qMin(want, buffer.start + buffer.size - plan.start);
        std::memmove(buffer.bytes.data(), buffer.bytes.constData() + (plan.start - buffer.start), size_t(kept));
    }
    const qint64 got = kept < want ? readAt(plan.start + kept, buffer.bytes.data() + kept, want - kept) : 0;
    buffer.start = plan.start;
    buffer.size = kept + qMax<qint64>(0, got);
    buffer.grew = plan.grew;
    return buffer.holds(pos, 1) ? &buffer : nullptr;
}

QByteArray ByteStream::read(qint64 count)
{
    if (count <= 0 || !open_)
        return {};
    const qint64 n = qMin(count, remaining());
    if (n <= 0)
        return {};
    QByteArray out;
    if (!inMemory_ && n > kBufferSize) {
        // A large payload (a picture, a long text) is read past the buffers, after what a buffer
        // holds of its start: that is not read again, and a resynchronised stream goes on
        // undoing where the buffer's bytes end rather than again from where its last read began.
        out.resize(n);
        qint64 held = 0;
        if (const char* bytes = heldBytes(pos_, 1, &held)) {
            held = qMin(held, n);
            std::memcpy(out.data(), bytes, size_t(held));
        }
        const qint64 got = readAt(pos_ + held, out.data() + held, n - held);
        out.resize(held + qMax<qint64>(0, got));
    } else {
        qint64 available = 0;
        const char* bytes = bytesAt(pos_, n, &available);
        if (!bytes)
            return {};
        if (inMemory_)
            tookFromMemory(n);
        out = QByteArray(bytes, qMin(n, available));
    }
    pos_ += out.size();
    return out;
}

quint64 ByteStream::readNumber(int size)
{
    // Numbers are read where they stand in the buffer, without a byte string of their own.
    qint64 available = 0;
    const auto* p = open_ && remaining() >= size ? reinterpret_cast<const uchar*>(bytesAt(pos_, size, &available))
                                                 : nullptr;
    if (!p || available < size) {
        pos_ = length_;
        return 0;
    }
    pos_ += size;
    quint64 v = 0;
    if (littleEndian) {
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | p[i];
    } else {
        for (int i = 0; i < size; ++i)
            v = (v << 8) | p[i];
    }
    return v;
}

quint8 ByteStream::readUInt8() { return static_cast<quint8>(readNumber(1)); }
quint16 ByteStream::readUInt16() { return static_cast<quint16>(readNumber(2)); }
quint32 ByteStream::readUInt32() { return static_cast<quint32>(readNumber(4)); }
quint64 ByteStream::readUInt64() { return readNumber(8); }

float ByteStream::readSingle()
{
    const quint32 bits = readUInt32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double ByteStream::readDouble()
{
    const quint64 bits = readUInt64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

bool ByteStream::write(const QByteArray& bytes)
{
    if (!open_) {
        error_ = QStringLiteral("stream is not open");
        return false;
    }
    if (inMemory_) {
        if (pos_ + bytes.size() > memory_.size())
            memory_.resize(pos_ + bytes.size());
        std::memcpy(memory_.data() + pos_, bytes.constData(), bytes.size());
    } else {
        dropBuffers();
        if (!device_ || !device_->seek(pos_) || device_->write(bytes) != bytes.size()) {
            error_ = device_->errorString();
            return false;
        }
    }
    pos_ += bytes.size();
    length_ = qMax(length_, pos_);
    fileLength_ = qMax(fileLength_, pos_);
    return true;
}

bool ByteStream::writeNumber(quint64 v, int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        const int shift = littleEndian ? 8 * i : 8 * (size - 1 - i);
        bytes[i] = static_cast<char>((v >> shift) & 0xFF);
    }
    return write(bytes);
}

bool ByteStream::writeUInt8(quint8 v) { return writeNumber(v, 1); }
bool ByteStream::writeUInt16(quint16 v) { return writeNumber(v, 2); }
bool ByteStream::writeUInt32(quint32 v) { return writeNumber(v, 4); }

bool ByteStream::flush()
{
    if (inMemory_ || !device_)
        return open_;
    auto* file = static_cast<QFile*>(device_.get());
    if (!file->flush()) {
        error_ = file->errorString();
        return false;
    }
    return true;
}

bool ByteStream::resize(qint64 length)
{
    if (!open_ || length < 0)
        return false;
    if (inMemory_) {
        memory_.resize(length);
    } else {
        dropBuffers();
        auto* file = static_cast<QFile*>(device_.get());
        if (!file || !file->resize(length)) {
            error_ = file->errorString();
            return false;
        }
    }
    length_ = length;
    fileLength_ = length;
    pos_ = qMin(pos_, length_);
    return true;
}

void ByteStream::dropBuffers()
{
    for (ReadBuffer& buffer : buffers_)
        buffer.size = 0;
}

ByteStream::Window::Window(ByteStream& stream, qint64 end)
    : stream_(stream), outerLength_(stream.length_)
{
    stream_.length_ = qBound(stream_.pos_, end, outerLength_);
}

ByteStream::Window::~Window()
{
    // A resynchronised stream may have learnt meanwhile that it ends before the outer end.
    stream_.length_ = qMin(outerLength_, stream_.fileLength_);
}

} // namespace metadata
