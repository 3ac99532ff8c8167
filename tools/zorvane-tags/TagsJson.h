#pragma once
// zorvane-tags prints, for each file argument, one JSON object on one line:
// {"file": PATH, "photo": {...}, "audio": {...}}. Each reader fills its own member;
// a member whose reader gives nothing (a null value) is left out.

#include <QJsonValue>
#include <QString>

QJsonValue photoJson(const QString& path);
QJsonValue audioJson(const QString& path);
