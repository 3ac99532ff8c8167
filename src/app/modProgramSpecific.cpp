#include "app/modProgramSpecific.h"

namespace modProgramSpecific {

bool ValidateEntry(const QString& text)
{
    return !text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('>'));
}

void CorrectEntry(QString& text)
{
    text.replace(QLatin1Char(':'), QLatin1Char('-'));
}

} // namespace modProgramSpecific
