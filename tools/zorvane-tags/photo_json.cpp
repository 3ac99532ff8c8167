#include "TagsJson.h"

QJsonValue photoJson(const QString&)
{
    return QJsonValue::Null;
}
