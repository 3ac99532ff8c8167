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
    "  --         end of options: every argument after it is a file, one named \"--help\" too\n";

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList paths = app.arguments().mid(1);
    // The options are the arguments before "--"; every other argument names a file.
    const qsizetype end = paths.indexOf(QLatin1String("--"));
    for (qsizetype i = 0; i < (end < 0 ? paths.size() : end); ++i) {
        if (paths.at(i) == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            std::fputs("\n", stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (paths.at(i) == QLatin1String("--version")) {
            std::fputs("zorvane-tags " ZV_VERSION "\n", stdout);
            return 0;
        }
    }
    if (end >= 0)
        paths.removeAt(end);
    if (paths.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    JsonWriter json(stdout);
    for (const QString& path : paths) {
        // The audio read is printed first (its key sorts first) and released before the photo
        // read begins.
        std::optional<AudioRead> audio = readAudio(path);
        std::vector<JsonWriter::Member> members{
            {QStringLiteral("file"), [&] { json.value(path); }},
            {QStringLiteral("photo"), [&] { writePhoto(json, path); }},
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
    return 0;
}
