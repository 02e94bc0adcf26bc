/*
 * A dialog that reads the instrument's measurements one by one on a worker thread and fills a
 * table as answers arrive, while a KeptProtocolLoader reads the journals so each row can name
 * where a protocol with the same values was kept. The worker posts progress and each exchange to
 * the dialog's thread; OneRead records the row, logs the exchange and redraws it, and when the
 * thread finishes Stop writes the outcome and turns Avbryt into Stäng. A close asked for during
 * reading sets the stop flag and is carried out by Stop, so the selection under way ends first.
 * ShowRow may redraw a row several times: at start, when read, when kept copies arrive and when
 * reading ends.
 */
#include "MeasurementListDialog.h"

#include "KeptProtocolList.h"
#include "MeasurementDisplay.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString StopText = QStringLiteral("Avbryt");
const QString CloseText = QStringLiteral("Stäng");

// The diameter when one is given, else sides A × B even if one side is empty, else nothing.
QString SizeText(const protocol::MeasurementTexts& t) {
    if (!t.dia.isEmpty()) {
        return QStringLiteral("Ø ") + t.dia;
    }
    if (!t.sidA.isEmpty() || !t.sidB.isEmpty()) {
        return t.sidA + QStringLiteral(" × ") + t.sidB;
    }
    return {};
}

archive::MeasuredValues ValuesOf(const protocol::MeasurementTexts& t) {
    // Brace initialisation fills the members in order, so this order must follow
    // archive::MeasuredValues.
    return {t.measTime, t.dia, t.sidA, t.sidB, t.langd, t.area, t.flode, t.flodesgrans};
}

} // namespace

MeasurementListDialog::MeasurementListDialog(instrument::InstrumentSession& session,
                                             const QString& journalPath,
                                             std::function<void(instrument::Exchange)> logged,
                                             QWidget* parent)
    : QDialog(parent), survey_(session), logged_(std::move(logged)) {
    setWindowTitle(QStringLiteral("Alla mätvärden"));

    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("lblLaser"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("barLaser"));
    bar_->setAccessibleName(QStringLiteral("Hur många mätningar som är lästa"));
    // The bar counts the measurements to read, which may be fewer than the table's rows.
    bar_->setRange(0, survey_.ToRead());
    bar_->setTextVisible(false);

    table_ = new QTableWidget(survey_.Count(), ColumnCount, this);
    table_->setObjectName(QStringLiteral("tblMatvarden"));
    table_->setAccessibleName(QStringLiteral("Mätningarna i instrumentet"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Nr"), QStringLiteral("Tidpunkt för mätning"),
                                       QStringLiteral("Diameter / A × B"), QStringLiteral("Längd"),
                                       QStringLiteral("Area"), QStringLiteral("Läckflöde"),
                                       QStringLiteral("Flödesgräns"),
                                       QStringLiteral("Protokoll sparat")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // One width for each column before Kept; Kept, the last, stretches.
    const int widths[] = {40, 150, 130, 70, 80, 80, 90};
    for (int column = 0; column < Kept; ++column) {
        table_->setColumnWidth(column, widths[column]);
    }
    table_->setMinimumSize(780, 300);
    // Every row is drawn at once, so the table has its full length before the first answer.
    for (const instrument::SurveyRow& row : survey_.Rows()) {
        ShowRow(row);
    }

    show_ = new QPushButton(QStringLiteral("&Visa i huvudfönstret"), this);
    show_->setObjectName(QStringLiteral("cmdVisaMatning"));
    show_->setAccessibleName(QStringLiteral("Visa den valda mätningen i huvudfönstret"));
    show_->setDefault(true);
    stop_ = new QPushButton(StopText, this);
    stop_->setObjectName(QStringLiteral("cmdAvbrytLasning"));
    stop_->setAccessibleName(QStringLiteral("Avbryt läsningen"));
    stop_->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(show_);
    buttons->addWidget(stop_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_);
    layout->addWidget(bar_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    setTabOrder(table_, show_);
    setTabOrder(show_, stop_);

    connect(table_, &QAbstractItemView::doubleClicked, this, &MeasurementListDialog::Choose);
    connect(show_, &QPushButton::clicked, this, &MeasurementListDialog::Choose);
    // While reading, the button only asks for a stop and is disabled so a second press does
    // nothing; once reading is over, the same button closes.
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (Reading()) {
            stopRequested_ = true;
            stop_->setEnabled(false);
        } else {
            reject();
        }
    });

    table_->setFocus();
    // The measurement the main window shows, so that the list starts where the operator is.
    const int shown = session.MeasNr();
    if (survey_.Count() > 0) {
        // MeasNr counts from 1; zero or a number past the table selects the first row.
        table_->selectRow(shown >= 1 && shown <= survey_.Count() ? shown - 1 : 0);
    }
    resize(sizeHint().expandedTo(QSize(820, 420)));
    if (!journalPath.isEmpty()) {
        // Every PC's journal in the folder; closing the list never waits for the reading.
        journalReader_ = new KeptProtocolLoader(QFileInfo(journalPath).path(), false, this);
        connect(journalReader_, &KeptProtocolLoader::Finished, this,
                &MeasurementListDialog::ShowKept);
    }
    StartReading();
}

MeasurementListDialog::~MeasurementListDialog() {
    // The instrument's answer is let in before the session is handed back.
    if (worker_ != nullptr) {
        // The worker uses this dialog and its survey, so it must end before the members go.
        worker_->wait();
        delete worker_;
    }
}

void MeasurementListDialog::ShowKept() {
    // The loader has finished, so it is deleted; kept_ now holds the entries.
    kept_ = journalReader_->TakeContents().entries;
    delete std::exchange(journalReader_, nullptr);
    // Rows read before the journals arrived are redrawn to fill their Kept column; later rows get
    // it when drawn.
    for (const instrument::SurveyRow& row : rowsRead_) {
        ShowRow(row);
    }
}

void MeasurementListDialog::StartReading() {
    // One thread reads one measurement after the other, so that nothing the window draws comes
    // between two selections; the operator's Avbryt is looked at between two.
    worker_ = QThread::create([this] {
        // The flag is looked at before each measurement, so a stop takes effect after the read
        // under way.
        while (!stopRequested_ && !survey_.Finished()) {
            const std::int32_t nr = survey_.NextNr();
            // Queued, so widgets are touched only on the dialog's thread.
            QMetaObject::invokeMethod(
                this, [this, nr] { ShowProgress(nr); }, Qt::QueuedConnection);
            instrument::Exchange exchange = survey_.ReadNext();
            // The row is copied so the posted call does not read the survey's vector while the
            // worker goes on.
            instrument::SurveyRow row = survey_.Rows()[static_cast<std::size_t>(nr - 1)];
            QMetaObject::invokeMethod(
                this,
                [this, row = std::move(row), exchange = std::move(exchange)] {
                    OneRead(row, exchange);
                },
                Qt::QueuedConnection);
        }
    });
    // With this as context the slot runs on the dialog's thread; wait makes sure run has returned
    // before the thread object is deleted.
    connect(worker_, &QThread::finished, this, [this] {
        worker_->wait();
        delete std::exchange(worker_, nullptr);
        Stop();
    });
    worker_->start();
}

void MeasurementListDialog::OneRead(const instrument::SurveyRow& row,
                                    const instrument::Exchange& exchange) {
    rowsRead_.push_back(row);
    if (logged_) {
        logged_(exchange);
    }
    ShowRow(row);
    bar_->setValue(static_cast<int>(rowsRead_.size()));
}

void MeasurementListDialog::Stop() {
    const int read = survey_.ReadSoFar();
    // Three outcomes: the count was not known, all were read, or the reading stopped early, as in
    // "Avbrutet: 3 av 10 mätningar lästa".
    if (survey_.CountUnknown()) {
        progress_->setText(instrument::CountUnknownText);
    } else if (survey_.Finished()) {
        progress_->setText(read == 1 ? QStringLiteral("1 mätning läst")
                                     : QStringLiteral("%1 mätningar lästa").arg(read));
    } else {
        progress_->setText(
            QStringLiteral("Avbrutet: %1 av %2 mätningar lästa").arg(read).arg(survey_.ToRead()));
    }
    bar_->setValue(read);
    // Set before the rows are redrawn, since ShowRow shows the waiting text only until then.
    readingEnded_ = true;
    // The rows the reading did not reach no longer wait: they stay unread.
    for (const instrument::SurveyRow& row : survey_.Rows()) {
        if (row.selectable && !row.selection) {
            ShowRow(row);
        }
    }
    stop_->setText(CloseText);
    stop_->setAccessibleName(CloseText);
    stop_->setEnabled(true);
    emit ReadingEnded();
    // A close held back by done is carried out now, once; exchange puts back -1.
    if (closeWhenStopped_ >= 0) {
        QDialog::done(std::exchange(closeWhenStopped_, -1));
    }
}

void MeasurementListDialog::ShowProgress(int measNr) {
    progress_->setText(QStringLiteral("Läser mätning %1 av %2").arg(measNr).arg(survey_.ToRead()));
}

void MeasurementListDialog::ShowRow(const instrument::SurveyRow& row) {
    // The table has one row per measurement, sized in the constructor, and row numbers count from
    // 0.
    const int r = row.measNr - 1;
    QStringList cells(ColumnCount);
    cells[Nr] = QString::number(row.measNr);
    // A selectable row with no answer yet shows the waiting text until reading ends; otherwise an
    // empty RowMessage means the record is shown.
    const QString message = row.selectable && !row.selection && !readingEnded_
                                ? WaitingText
                                : instrument::RowMessage(row);
    if (!message.isEmpty()) {
        cells[MeasTime] = message;
    } else {
        const protocol::MeasurementTexts& t = row.selection->record;
        cells[MeasTime] = t.measTime;
        cells[Size] = SizeText(t);
        cells[Langd] = t.langd;
        cells[Area] = t.area;
        cells[Flode] = t.flode;
        cells[Flodesgrans] = t.flodesgrans;
        const archive::JournalEntry* kept =
            KeptKnown() ? archive::LatestKeptCopy(kept_, ValuesOf(t)) : nullptr;
        if (kept != nullptr) {
            // The property too: the same values may have been printed for another address.
            const QString property = kept->fastighet.section(QLatin1Char('\n'), 0, 0).trimmed();
            // The first ten characters of the print date, the date part.
            cells[Kept] = property.isEmpty()
                              ? kept->printed.left(10)
                              : kept->printed.left(10) + QStringLiteral(", ") + property;
        }
    }
    for (int column = 0; column < ColumnCount; ++column) {
        // Each call makes new items, which replace the row's earlier ones.
        auto* item = new QTableWidgetItem(cells[column]);
        if (column == Nr) {
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        table_->setItem(r, column, item);
    }
    // A message takes the room of the values it stands for; a record read later gets its columns.
    table_->setSpan(r, MeasTime, 1, message.isEmpty() ? 1 : Kept - MeasTime);
}

bool MeasurementListDialog::Choosable(int row) const {
    // The measurements the instrument can select are the first ones, and only those are read.
    return row >= 0 && row < survey_.ToRead();
}

// Blocks the dialog's thread until the worker ends, the read under way included; calls it posted
// meanwhile run afterwards.
void MeasurementListDialog::StopAndWait() {
    stopRequested_ = true;
    if (worker_ != nullptr) {
        worker_->wait();
    }
}

void MeasurementListDialog::Choose() {
    const int row = table_->currentRow();
    // Rows past what the instrument can select are listed but get a message rather than nothing.
    if (row >= survey_.ToRead() && row < survey_.Count()) {
        progress_->setText(QStringLiteral("Mätning %1 kan inte visas: instrumentet kan bara välja "
                                          "mätning 1 till %2.")
                               .arg(row + 1)
                               .arg(instrument::SelectableMeasurements));
        return;
    }
    // chosenNr_ stops a second choice, as when a double click and Enter both arrive before the
    // dialog closes.
    if (!Choosable(row) || chosenNr_ > 0) {
        return;
    }
    chosenNr_ = row + 1;
    done(Accepted);
}

void MeasurementListDialog::done(int result) {
    // Both choosing and rejecting come here, so neither closes the dialog in the middle of a
    // selection.
    if (Reading()) {
        // The selection under way is finished first: its answer is read, the line left clean.
        stopRequested_ = true;
        stop_->setEnabled(false);
        closeWhenStopped_ = result;
        return;
    }
    QDialog::done(result);
}
