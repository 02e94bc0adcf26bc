#pragma once
// Swedish texts for Qt's standard dialog buttons. Qt 6 looks them up under the QPlatformTheme
// context, which the Swedish catalogue Debian ships with Qt 6.4 does not cover.

#include <QTranslator>

class SwedishTranslator final : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }
};
