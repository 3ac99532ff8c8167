#include "TagsJson.h"

#include "app/StandardStreams.h"

#include <QCoreApplication>
#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kProgram[] = "zorvane-tags";

const char kUsage[] = "usage: zorvane-tags [--] FILE...\n"
                      "       zorvane-tags --help|--version\n";

const char kHelp[] =
    "Reads the photo tags (Exif, IPTC) and the audio tags (ID3, MP4, ASF, AIFF, WAV) of each FILE\n"
    "with the readers of zorvane and prints, for each, one JSON object on one line:\n"
    "{\"audio\": {...}, \"file\": FILE, \"photo\": {...}}. The audio member is left out when the\n"
    "file cannot be opened; a reader's errors are members of its object. A FILE whose name is not\n"
    "UTF-8 is read all the same; its \"file\" shows each byte that is not as \\udcXX (Python's\n"
    "\"surrogateescape\"), and \"fileBase64\" gives the name's bytes, which every JSON reader keeps.\n"
    "A read that fails after the open is told as \"zorvane-tags: FILE: REASON\" on standard error.\n"
    "\"picturesPassedOver\" counts the pictures the audio read met but did not\n"
    "keep, for the memory a read may take: \"pictures\" lists the others.\n"
    "\n"
    "  --help     print the usage and this help, and exit\n"
    "  --version  print the version and exit\n"
    "  --         end of options: every argument after it is a file, one named \"--help\" too\n"
    "\n"
    "Exit codes: 0 every file was read (its tags' errors are in its line); 1 a file could not be\n"
    "opened or read (every file is printed all the same, and the reason goes to standard error),\n"
    "or standard output could not be written; 2 a bad command line.\n";

// A bad command line: why, as GNU tools say it, then the usage.
int usage(const QByteArray& reason)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, reason.constData());
    std::fputs(kUsage, stderr);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return 2;
}

// Why the file at path cannot be read, in the system's words, as cat says it; empty when it
// opens as a regular file, as the readers open it.
QByteArray unreadableReason(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat info {};
    const bool looked = ::fstat(fd, &info) == 0;
    const int error = errno;
    ::close(fd);
    if (!looked)
        return std::strerror(error);
    if (S_ISDIR(info.st_mode))
        return std::strerror(EISDIR);
    if (!S_ISREG(info.st_mode))
        return "Not a regular file";
    return {};
}

// "zorvane-tags: FILE: REASON", the name quoted as cat quotes it.
void tellUnread(const QByteArray& path, const QByteArray& reason)
{
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, standardstreams::quoted(path).constData(), reason.constData());
}

} // namespace

int main(int argc, char* argv[])
{
    standardstreams::takeClosedDescriptors();
    // The arguments are file names as bytes: text would lose the bytes of a name that is not
    // UTF-8, and another file, or none, would be read. Qt takes none of them.
    QList<QByteArray> paths;
    for (int i = 1; i < argc; ++i)
        paths.append(QByteArray(argv[i]));
    standardstreams::quietToolkit();
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    // The options are the arguments before "--"; every other argument names a file, and so does
    // "-" alone. An option not known is a bad command line, never a file's name.
    const qsizetype end = paths.indexOf(QByteArray("--"));
    for (qsizetype i = 0; i < (end < 0 ? paths.size() : end); ++i) {
        const QByteArray& argument = paths.at(i);
        if (argument == "--help")
            return standardstreams::writeAndClose(kProgram, (QByteArray(kUsage) + '\n' + kHelp).constData());
        if (argument == "--version")
            return standardstreams::writeAndClose(kProgram, "zorvane-tags " ZV_VERSION "\n");
        if (argument.size() > 1 && argument.startsWith('-'))
            return usage("unrecognized option " + standardstreams::quoted(argument, true));
    }
    if (end >= 0)
        paths.removeAt(end);
    if (paths.isEmpty())
        return usage("missing operand");
    JsonWriter json(stdout);
    bool everyFileRead = true;
    for (const QByteArray& path : paths) {
        const QByteArray unreadable = unreadableReason(path);
        if (!unreadable.isEmpty())
            tellUnread(path, unreadable);
        // The audio read is printed first (its key sorts first) and released before the photo
        // read begins.
        std::optional<AudioRead> audio = readAudio(path);
        everyFileRead = everyFileRead && unreadable.isEmpty() && audio && audio->tags;
        // A read the system refused is told once a file, in its words, as cat tells it.
        int readError = audio ? audio->readError : 0;
        if (audio && !audio->tags && readError == 0)
            tellUnread(path, "the audio reader failed: " + audio->exception.toLocal8Bit());
        const QString name = JsonWriter::bytesAsText(path);
        std::vector<JsonWriter::Member> members{
            {QStringLiteral("file"), [&] { json.value(name); }},
            {QStringLiteral("photo"), [&] {
                 QString exception;
                 int photoReadError = 0;
                 const bool photoRead = writePhoto(json, path, &exception, &photoReadError);
                 if (readError == 0)
                     readError = photoReadError;
                 if (!photoRead) {
                     everyFileRead = false;
                     if (photoReadError == 0)
                         tellUnread(path, "the photo reader failed: " + exception.toLocal8Bit());
                 }
             }},
        };
        // A name that is not UTF-8 is also given as its bytes in Base64: a JSON reader that
        // turns the lone surrogates of "file" into U+FFFD (jq does) would read two such names alike.
        if (name != QString::fromUtf8(path))
            members.push_back({QStringLiteral("fileBase64"), [&] { json.value(QString::fromLatin1(path.toBase64())); }});
        if (audio) {
            members.push_back({QStringLiteral("audio"), [&] {
                                   writeAudio(json, *audio);
                                   audio.reset();
                               }});
        }
        json.object(members);
        json.raw("\n");
        if (readError != 0) {
            everyFileRead = false;
            tellUnread(path, std::strerror(readError));
        }
        // Output that is lost ends the tool: reading on would only lose more.
        if (json.error() != 0) {
            standardstreams::tellWriteError(kProgram, json.error());
            return 1;
        }
    }
    if (const int error = standardstreams::closeOutput()) {
        standardstreams::tellWriteError(kProgram, error);
        return 1;
    }
    return everyFileRead ? 0 : 1;
}
