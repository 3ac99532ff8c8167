/*
 * Lists the shipped language names as fixed strings, English first, and turns them into one
 * data-driven test row per language.
 */
#include "ShippedLanguages.h"

#include <QTest>

namespace testsupport {

QStringList shippedLanguages()
{
    return {QStringLiteral("English - English"), QStringLiteral("German - Deutsch"),
            QStringLiteral("French - Fran\u00e7ais"), QStringLiteral("Spanish - Espa\u00f1ol")};
}

void addShippedLanguageRows()
{
    QTest::addColumn<QString>("language");
    // Each row's name and its value are the same text.
    for (const QString& name : shippedLanguages())
        QTest::newRow(qPrintable(name)) << name;
}

} // namespace testsupport
