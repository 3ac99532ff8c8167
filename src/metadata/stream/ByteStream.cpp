#include "metadata/stream/ByteStream.h"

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
    : memory_(std::move(data)), inMemory_(true), open_(true), length_(memory_.size())
{
}

ByteStream::~ByteStream()
{
    close();
}

std::unique_ptr<ByteStream> ByteStream::openRead(const QString& path)
{
    // The readers open thousands of files in a row: one open and one fstat each, straight to
    // the system. O_NONBLOCK keeps a named pipe from blocking the open; fstat then refuses it.
    if (path.isEmpty())
        return nullptr;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
    stream->length_ = stream->resynchronise(0, nullptr, 0);
    return stream;
}

qint64 ByteStream::resynchronise(qint64 pos, char* into, qint64 count)
{
    Resynchronising& resync = *resync_;
    Cursor& at = resync.at;
    if (pos < at.pos)
        at = pos >= resync.lastRead.pos ? resync.lastRead : resync.start;
    // Without a target the undoing runs to the stretch's end and gives the length.
    const bool toEnd = !into;
    qint64 written = 0;
    while (at.raw < resync.rawEnd && (toEnd || written < count)) {
        // The source's bytes come through its read buffer: a small tag inside a chunk that the
        // walk has just read costs no read of the file at all.
        ByteStream& source = *resync.source;
        qint64 got = 0;
        const char* data = source.bytesAt(at.raw, 1, &got);
        got = qMin(qMin(got, kBufferSize), resync.rawEnd - at.raw);
        if (!data || got <= 0)
            break;
        if (source.inMemory_)
            source.noteRead(got);
        const auto* bytes = reinterpret_cast<const uchar*>(data);
        const qint64 pieceStart = at.raw;
        qint64 i = 0;
        while (i < got && (toEnd || written < count)) {
            const uchar byte = bytes[i];
            if (at.afterFF && byte == 0) {
                at.afterFF = false;
                ++i;
                continue;
            }
            if (!toEnd && at.pos >= pos) {
                if (written == 0)
                    resync.lastRead = {pieceStart + i, at.pos, at.afterFF};
                into[written++] = char(byte);
            }
            at.afterFF = byte == 0xFF;
            ++at.pos;
            ++i;
        }
        at.raw = pieceStart + i;
    }
    return toEnd ? at.pos : written;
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
    buf_.clear();
    bufSize_ = 0;
}

qint64 ByteStream::readAt(qint64 pos, char* into, qint64 count)
{
    if (resync_)
        return resynchronise(pos, into, count);
    noteRead(count);
    qint64 done = 0;
    if (fd_ >= 0) {
        while (done < count) {
            const ssize_t n = ::pread(fd_, into + done, size_t(count - done), off_t(pos + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
    } else if (!device_ || !device_->seek(pos) || (done = device_->read(into, count)) < 0) {
        return -1;
    }
    bytesRead_ += done;
    return done;
}

void ByteStream::setPosition(qint64 pos)
{
    pos_ = qBound<qint64>(0, pos, length_);
}

const char* ByteStream::bytesAt(qint64 pos, qint64 need, qint64* available)
{
    *available = 0;
    if (inMemory_) {
        if (pos < 0 || pos >= memory_.size())
            return nullptr;
        *available = memory_.size() - pos;
        return memory_.constData() + pos;
    }
    if (pos < bufStart_ || pos + need > bufStart_ + bufSize_) {
        if (!device_ && fd_ < 0 && !resync_)
            return nullptr;
        const qint64 want = qMin(qMax(need, kBufferSize), length_ - pos);
        if (want <= 0)
            return nullptr;
        // The buffer keeps its memory from one fill to the next.
        if (buf_.size() < want)
            buf_.resize(want);
        const qint64 got = readAt(pos, buf_.data(), want);
        bufStart_ = pos;
        bufSize_ = qMax<qint64>(0, got);
    }
    if (pos < bufStart_ || pos >= bufStart_ + bufSize_)
        return nullptr;
    *available = bufStart_ + bufSize_ - pos;
    return buf_.constData() + (pos - bufStart_);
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
        // large payloads (pictures, skipped audio) bypass the buffer
        out.resize(n);
        const qint64 got = readAt(pos_, out.data(), n);
        out.resize(qMax<qint64>(0, got));
    } else {
        qint64 available = 0;
        const char* bytes = bytesAt(pos_, n, &available);
        if (!bytes)
            return {};
        if (inMemory_)
            noteRead(n);
        out = QByteArray(bytes, qMin(n, available));
    }
    pos_ += out.size();
    return out;
}

QByteArray ByteStream::readAside(qint64 count)
{
    const qint64 n = qMin(count, remaining());
    if (inMemory_ || !open_ || n <= 0 || (pos_ >= bufStart_ && pos_ + n <= bufStart_ + bufSize_))
        return read(count);
    QByteArray out(n, Qt::Uninitialized);
    const qint64 got = readAt(pos_, out.data(), n);
    out.resize(qMax<qint64>(0, got));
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
        bufSize_ = 0;
        if (!device_ || !device_->seek(pos_) || device_->write(bytes) != bytes.size()) {
            error_ = device_->errorString();
            return false;
        }
    }
    pos_ += bytes.size();
    length_ = qMax(length_, pos_);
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
        bufSize_ = 0;
        auto* file = static_cast<QFile*>(device_.get());
        if (!file || !file->resize(length)) {
            error_ = file->errorString();
            return false;
        }
    }
    length_ = length;
    pos_ = qMin(pos_, length_);
    return true;
}

ByteStream::Window::Window(ByteStream& stream, qint64 end)
    : stream_(stream), outerLength_(stream.length_)
{
    stream_.length_ = qBound(stream_.pos_, end, outerLength_);
}

ByteStream::Window::~Window()
{
    stream_.length_ = outerLength_;
}

} // namespace metadata
