#include "TagsJson.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs("usage: zorvane-tags FILE...\n", stderr);
        return 2;
    }
    JsonWriter json(stdout);
    for (const QString& path : args) {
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
