#pragma once
// The one-page leak-test protocol as lines of text, each with its font size, composed from the
// window's boxes as they stand and the print date. Pure: no printer involved.

#include <QDate>
#include <QList>
#include <QString>

namespace print {

inline const QString ProtocolFontFamily = QStringLiteral("Ariel");
constexpr int TitlePointSize = 32;
constexpr int BodyPointSize = 18;

struct ProtocolFields {
    QString fastighet;
    QString measTime;
    QString dia;
    QString sidA;
    QString sidB;
    QString langd;
    QString area;
    QString flode;
    QString flodesgrans;
    QString anm;
};

struct PageLine {
    QString text; // empty for an empty line; may hold line breaks from multi-line boxes
    int pointSize = BodyPointSize;

    friend bool operator==(const PageLine& a, const PageLine& b) {
        return a.text == b.text && a.pointSize == b.pointSize;
    }
};

QList<PageLine> ComposeProtocolPage(const ProtocolFields& fields, const QDate& printDate);

} // namespace print
