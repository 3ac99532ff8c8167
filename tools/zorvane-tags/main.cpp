#include "TagsJson.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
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
    for (const QString& path : args) {
        QJsonObject line;
        line.insert(QStringLiteral("file"), path);
        const QJsonValue photo = photoJson(path);
        if (!photo.isNull())
            line.insert(QStringLiteral("photo"), photo);
        const QJsonValue audio = audioJson(path);
        if (!audio.isNull())
            line.insert(QStringLiteral("audio"), audio);
        const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
