#include "TagsJson.h"

QJsonValue audioJson(const QString&)
{
    return QJsonValue::Null;
}
