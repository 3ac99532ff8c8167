/*
 * Keeps the program's display name and the installed Qt translator in function-local statics, so
 * both last for the program's lifetime.
 */
#include "platform/Program.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace platform {
namespace {

QString& givenName()
{
    static QString name;
    return name;
}

std::unique_ptr<QTranslator>& toolkitTranslator()
{
    // QCoreApplication does not own installed translators, so this pointer keeps the installed one
    // alive until the next call removes it.
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

void setProgramName(const QString& name)
{
    givenName() = name;
}

QString programName()
{
    return givenName().isEmpty() ? QCoreApplication::applicationName() : givenName();
}

void setToolkitLanguage(const QString& code)
{
    std::unique_ptr<QTranslator>& current = toolkitTranslator();
    // The old translator goes before the new language is judged, so switching to English also
    // drops the earlier translations.
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    const QLocale locale(code);
    if (code.isEmpty() || locale.language() == QLocale::English || locale.language() == QLocale::C)
        return;
    auto translator = std::make_unique<QTranslator>();
    // "qtbase" holds the texts of message boxes and the standard dialogs; the loader tries
    // "qtbase_pt_BR", then "qtbase_pt".
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator.get()))
        current = std::move(translator);
}

} // namespace platform
