#pragma once
// The debug log in the window's debug pane. Lines are joined by CR LF, a line is cut at its first
// NUL (replies arrive in a fixed buffer padded with NULs), and statuses and counters are written
// as a number with a leading space when it is not negative.

#include <QObject>
#include <QString>

class QPlainTextEdit;

// " 5" for 5, "-1" for -1.
QString FormatNumber(qint64 number);
// The text up to its first NUL character.
QString CutAtNul(const QString& text);

class DebugLog : public QObject {
    Q_OBJECT
public:
    explicit DebugLog(QPlainTextEdit* box);

    void Clear();
    // Replaces the whole log with one line (no leading CR LF).
    void Set(const QString& line);
    void Append(const QString& line);
    void AppendStatus(const QString& label, qint32 status);

    const QString& Text() const { return text_; }

private:
    void Show();

    QPlainTextEdit* box_;
    QString text_;
    bool showing_ = false;
};
