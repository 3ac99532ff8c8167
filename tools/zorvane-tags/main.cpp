#include "TagsJson.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

const char kUsage[] = "usage: zorvane-tags [--] FILE...\n"
                      "       zorvane-tags --help|--version\n";

const char kHelp[] =
    "Reads the photo tags (Exif, IPTC) and the audio tags (ID3, MP4, ASF, AIFF, WAV) of each FILE\n"
    "with the readers of zorvane and prints, for each, one JSON object on one line:\n"
    "{\"audio\": {...}, \"file\": FILE, \"photo\": {...}}. The audio member is left out when the\n"
    "file cannot be opened; a reader's errors are members of its object.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "  --         end of options: every argument after it is a file, one named \"--help\" too\n"
    "\n"
    "Exit codes: 0 every file was read (its tags' errors are in its line); 1 a file could not be\n"
    "opened or read (every file is printed all the same); 2 a bad command line.\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList paths = app.arguments().mid(1);
    // The options are the arguments before "--"; every other argument names a file, and so does
    // "-" alone. An option not known is a bad command line, never a file's name.
    const qsizetype end = paths.indexOf(QLatin1String("--"));
    for (qsizetype i = 0; i < (end < 0 ? paths.size() : end); ++i) {
        const QString& argument = paths.at(i);
        if (argument == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            std::fputs("\n", stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (argument == QLatin1String("--version")) {
            std::fputs("zorvane-tags " ZV_VERSION "\n", stdout);
            return 0;
        }
        if (argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "zorvane-tags: unknown option %s\n", qUtf8Printable(argument));
            return usage();
        }
    }
    if (end >= 0)
        paths.removeAt(end);
    if (paths.isEmpty())
        return usage();
    JsonWriter json(stdout);
    bool everyFileRead = true;
    for (const QString& path : paths) {
        // The audio read is printed first (its key sorts first) and released before the photo
        // read begins.
        std::optional<AudioRead> audio = readAudio(path);
        everyFileRead = everyFileRead && audio && audio->tags;
        std::vector<JsonWriter::Member> members{
            {QStringLiteral("file"), [&] { json.value(path); }},
            {QStringLiteral("photo"), [&] { everyFileRead = writePhoto(json, path) && everyFileRead; }},
        };
        if (audio) {
            members.push_back({QStringLiteral("audio"), [&] {
                                   writeAudio(json, *audio);
                                   audio.reset();
                               }});
        }
        json.object(members);
        std::fputc('\n', stdout);
    }
    return everyFileRead ? 0 : 1;
}
