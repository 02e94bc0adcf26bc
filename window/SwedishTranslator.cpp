#include "SwedishTranslator.h"

#include <QHash>

QString SwedishTranslator::translate(const char* context, const char* sourceText,
                                     const char* /*disambiguation*/, int /*n*/) const {
    static const QHash<QByteArray, QString> buttons = {
        {"OK", QStringLiteral("OK")},
        {"&OK", QStringLiteral("&OK")},
        {"Cancel", QStringLiteral("Avbryt")},
        {"&Cancel", QStringLiteral("&Avbryt")},
        {"Yes", QStringLiteral("Ja")},
        {"&Yes", QStringLiteral("&Ja")},
        {"No", QStringLiteral("Nej")},
        {"&No", QStringLiteral("&Nej")},
        {"Close", QStringLiteral("Stäng")},
        {"&Close", QStringLiteral("&Stäng")},
        {"Yes to &All", QStringLiteral("Ja till &alla")},
        {"N&o to All", QStringLiteral("N&ej till alla")},
        {"Abort", QStringLiteral("Avbryt")},
        {"Retry", QStringLiteral("Försök igen")},
        {"Ignore", QStringLiteral("Ignorera")},
        {"Help", QStringLiteral("Hjälp")},
        {"Save", QStringLiteral("Spara")},
        {"&Save", QStringLiteral("&Spara")},
    };
    if (qstrcmp(context, "QPlatformTheme") != 0 || sourceText == nullptr) {
        return {};
    }
    return buttons.value(QByteArray(sourceText));
}
