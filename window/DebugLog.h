#pragma once
// The debug log in the window's debug pane: the log's text (LogText) shown in a text box, which
// the operator may also type into.

#include "LogText.h"
#include "MeasurementDisplay.h"

#include <QObject>
#include <QString>

class QPlainTextEdit;

using instrument::FormatNumber;

class DebugLog : public QObject {
    Q_OBJECT
public:
    explicit DebugLog(QPlainTextEdit* box);

    void Apply(const instrument::LogStep& step);
    void Clear();
    // Replaces the whole log with one line (no leading CR LF).
    void Set(const QString& line);
    void Append(const QString& line);
    void AppendStatus(const QString& label, qint32 status);

    const QString& Text() const { return text_.Text(); }

private:
    void Show();

    QPlainTextEdit* box_;
    instrument::LogText text_;
    bool showing_ = false;
};
