#pragma once
// "Alla mätvärden": every measurement the instrument holds in one list, read one after the other
// as browsing selects them, with a note of those already kept as a printed protocol. The reading
// is the session's; each selection runs on a thread of its own while the list stays responsive,
// and the operator's Avbryt takes effect after the measurement being read. Choosing a row (Enter,
// double-click, Visa) closes the list with that measurement chosen.

#include "JournalReader.h"
#include "MeasurementSurvey.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class KeptProtocolLoader;
class QThread;

class MeasurementListDialog final : public QDialog {
    Q_OBJECT
public:
    enum ColumnIndex { Nr, MeasTime, Size, Langd, Area, Flode, Flodesgrans, Kept, ColumnCount };
    // A row the reading has not reached yet.
    inline static const QString WaitingText = QStringLiteral("Väntar…");

    // journalPath: the journal of kept protocols, read on a thread of its own for the column that
    // tells which measurements have one; empty for none. logged gets what each reading leaves for
    // the debug log.
    MeasurementListDialog(instrument::InstrumentSession& session, const QString& journalPath,
                          std::function<void(instrument::Exchange)> logged,
                          QWidget* parent = nullptr);
    ~MeasurementListDialog() override;

    // The measurement chosen when the list was accepted; 0 when none was.
    int ChosenNr() const { return chosenNr_; }
    bool Reading() const { return worker_ != nullptr; }
    // Whether the journal has been read and the kept column is filled.
    bool KeptKnown() const { return journalReader_ == nullptr; }
    // Not while reading: a worker may be writing it.
    const instrument::MeasurementSurvey& Survey() const { return survey_; }

    void done(int result) override;
    // Stops after the measurement being read and returns once its answer is in: the program is
    // about to end and the line must be free.
    void StopAndWait();

signals:
    // The reading has ended: every measurement read, or stopped by the operator.
    void ReadingEnded();

private:
    void StartReading();
    void OneRead(const instrument::SurveyRow& row, const instrument::Exchange& exchange);
    void Stop();
    void ShowRow(const instrument::SurveyRow& row);
    void ShowKept();
    void ShowProgress(int measNr);
    void Choose();
    bool Choosable(int row) const;

    instrument::MeasurementSurvey survey_;
    std::vector<archive::JournalEntry> kept_;
    KeptProtocolLoader* journalReader_ = nullptr; // never waited for
    std::function<void(instrument::Exchange)> logged_;
    QThread* worker_ = nullptr;
    // The rows read so far, as the window has them; the survey itself is the worker's while it reads.
    std::vector<instrument::SurveyRow> rowsRead_;
    std::atomic<bool> stopRequested_{false};
    // What the operator asked for while a reading was under way: to close, or a row.
    int closeWhenStopped_ = -1;
    int chosenNr_ = 0;
    bool readingEnded_ = false;

    QLabel* progress_;
    QProgressBar* bar_;
    QTableWidget* table_;
    QPushButton* show_;
    QPushButton* stop_;
};
