#include "Form1.h"

#include "Dialogs.h"
#include "ui_Form1.h"

#include "Commands.h"
#include "Module1.h"
#include "Platform.h"
#include "ProtocolPrinter.h"
#include "Record.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace {

// A record reply shorter than this did not bring a whole record: what stands at the record's
// positions is then the tail of an earlier reply, not this measurement.
constexpr std::int32_t MinimumRecordBytes = protocol::RecordLength;
// The count sits at characters 3 and 4 of the count reply.
constexpr std::int32_t MinimumCountBytes = 4;

const QString NoMeasurementsText = QStringLiteral("Inga lagrade mätvärden");
const QString NoAnswerText = QStringLiteral("Inget svar från instrumentet");
const QString UnreadableAnswerText = QStringLiteral("Oläsligt svar från instrumentet");
const QString WriteOkText = QStringLiteral("Write OK");

QDateTime ToQDateTime(const LocalDateTime& t) {
    return {QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)};
}

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

const QString Form1::DesignCaption = QStringLiteral("Läckage & provtryckningsaggregat Ver 1.0");

Form1::Form1(Module1& link, Platform& platform, print::ProtocolPrinter& printer, Dialogs& dialogs,
             QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::Form1>()), link_(link), platform_(platform),
      printer_(printer), dialogs_(dialogs) {
    // The form asks for the Windows face "MS Sans Serif"; elsewhere a like sans-serif stands in.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    ui_->setupUi(this);
    // The form's designer stores whole points; these controls are drawn at 9.75 pt.
    for (QWidget* control : findChildren<QWidget*>()) {
        QFont font = control->font();
        if (font.bold() && font.pointSize() == 10) {
            font.setPointSizeF(9.75);
            control->setFont(font);
        }
    }
    log_ = new DebugLog(ui_->txtTest);

    const QDateTime now = ToQDateTime(platform_.Now());
    const QString dateText = protocol::DateText(now.date());
    ui_->txtDatumtid->setText(protocol::DateTimeText(now));
    setWindowTitle(DesignCaption + QString(30, QLatin1Char(' ')) + dateText);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));
    }
    ui_->txtDia->setFocus();

    connect(ui_->chkDebug, &QCheckBox::toggled, this, [this](bool ticked) {
        ui_->txtTest->setVisible(ticked);
        ui_->txtSend->setVisible(ticked);
        ui_->cmdSend->setVisible(ticked);
    });
    const auto bind = [this](QPushButton* button, void (Form1::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler(handler); });
    };
    bind(ui_->cmdAnslut, &Form1::Connect);
    bind(ui_->cmdLeft, &Form1::Previous);
    bind(ui_->cmdRight, &Form1::Next);
    bind(ui_->cmdDatumTid, &Form1::SetClock);
    bind(ui_->cmdEraseEEP, &Form1::Erase);
    bind(ui_->cmdSend, &Form1::SendText);
    bind(ui_->cmdSkrivUt, &Form1::PrintProtocol);
    connect(ui_->cmdAvsluta, &QPushButton::clicked, this, &QWidget::close);
}

Form1::~Form1() = default;

void Form1::RunHandler(void (Form1::*handler)()) {
    if (exited_) {
        return;
    }
    BusyCursor busy;
    (this->*handler)();
}

void Form1::closeEvent(QCloseEvent* event) {
    if (!exited_) {
        BusyCursor busy;
        Exit();
    }
    event->accept();
}

std::int32_t Form1::WriteText(const QString& text) {
    return link_.WriteText(text.toStdU16String());
}

QString Form1::ReadReply() {
    return QString::fromStdU16String(link_.ReadReply());
}

void Form1::SendDateTimeLine() {
    // The instrument stores this as the time of what it does next: it must be the time now, not
    // the time the program was started.
    ui_->txtDatumtid->setText(protocol::DateTimeText(ToQDateTime(platform_.Now())));
    lastStatus_ = WriteText(protocol::DateTimeLine(ui_->txtDatumtid->text()));
}

void Form1::Connect() {
    log_->Clear();
    const int deviceCount = link_.GetDeviceCount();
    log_->Set(QStringLiteral("Antal funna enheter = ") + FormatNumber(deviceCount));
    const QString description = QString::fromStdU16String(link_.GetDeviceDescription());
    log_->Append(QStringLiteral("Beskrivning = ") + description.left(6));

    lastStatus_ = link_.OpenDevice();
    log_->AppendStatus(QStringLiteral("Open = "), lastStatus_);
    lastStatus_ = link_.SetBaudRate(9600);
    log_->AppendStatus(QStringLiteral("Set BaudRate = "), lastStatus_);
    lastStatus_ = link_.SetDataCharacteristics();
    log_->AppendStatus(QStringLiteral("Set Characteristics = "), lastStatus_);
    lastStatus_ = link_.SetFlowControl();
    log_->AppendStatus(QStringLiteral("Set FlowControl = "), lastStatus_);
    lastStatus_ = link_.SetTimeouts();
    log_->AppendStatus(QStringLiteral("Set Timeouts = "), lastStatus_);

    lastStatus_ = WriteText(protocol::CountCommand);
    platform_.Sleep(protocol::PauseAfterCountMs);
    log_->AppendStatus(QStringLiteral("Write = "), lastStatus_);

    lastReply_.clear();
    lastReply_ = ReadReply();
    // Without a fresh count reply the count characters are whatever an earlier reply left there.
    measCount_ =
        link_.BytesReturned() >= MinimumCountBytes ? protocol::CountFromReply(lastReply_) : 0;
    ui_->txtAntal->setText(FormatNumber(measCount_));
    measNr_ = 1;

    if (measCount_ <= 0) {
        ui_->txtMeas_time->setText(NoMeasurementsText);
        return;
    }
    ui_->txtStega->setText(FormatNumber(measNr_));
    lastStatus_ = WriteText(*protocol::SelectionCommand(measNr_));
    platform_.Sleep(protocol::PauseAfterConnectSelectionMs);
    SendDateTimeLine();
    lastReply_.clear();
    ReadAndShowMeasurement();
    ShowBrowseButtons();
}

void Form1::Previous() {
    measNr_ = std::max(measNr_ - 1, 1);
    ui_->txtStega->setText(FormatNumber(measNr_));
    ui_->txtAntal->setText(FormatNumber(measCount_));
    const auto selection = protocol::SelectionCommand(measNr_);
    if (selection) {
        lastStatus_ = WriteText(*selection);
    }
    platform_.Sleep(protocol::PauseAfterBrowseSelectionMs);
    // Only a write of this click may be reported as one.
    if (selection && lastStatus_ == 0) {
        log_->Append(WriteOkText);
    }
    ReadAndShowMeasurement();
}

void Form1::Next() {
    measNr_ = std::min(measNr_ + 1, measCount_);
    ui_->txtStega->setText(FormatNumber(measNr_));
    ui_->txtAntal->setText(FormatNumber(measCount_));
    if (const auto selection = protocol::SelectionCommand(measNr_)) {
        lastStatus_ = WriteText(*selection);
    }
    platform_.Sleep(protocol::PauseAfterBrowseSelectionMs);
    SendDateTimeLine();
    if (lastStatus_ == 0) {
        log_->Append(WriteOkText);
    }
    ReadAndShowMeasurement();
}

void Form1::ReadAndShowMeasurement() {
    lastReply_ = ReadReply();
    if (link_.BytesReturned() < MinimumRecordBytes) {
        ShowNoMeasurement(NoAnswerText);
    } else if (!protocol::IsWellFormedRecord(lastReply_) ||
               protocol::HoldsLaterRecord(lastReply_, link_.BytesReturned())) {
        ShowNoMeasurement(UnreadableAnswerText);
    } else {
        ShowMeasurement(lastReply_);
    }
}

void Form1::ShowNoMeasurement(const QString& reason) {
    // Whatever the boxes showed belongs to another measurement: it must not be read, or printed,
    // as this one.
    ui_->txtMeas_time->setText(reason);
    for (QLineEdit* box : {ui_->txtDia, ui_->txtSidA, ui_->txtSidB, ui_->txtLangd, ui_->txtArea,
                           ui_->txtFlode, ui_->txtFlodesgrans}) {
        box->clear();
    }
}

void Form1::ShowMeasurement(const QString& reply) {
    protocol::MeasurementTexts shown{
        ui_->txtMeas_time->text(), ui_->txtDia->text(),         ui_->txtSidA->text(),
        ui_->txtSidB->text(),      ui_->txtLangd->text(),       ui_->txtArea->text(),
        ui_->txtFlode->text(),     ui_->txtFlodesgrans->text(),
    };
    const protocol::MeasurementTexts next = protocol::ApplyRecord(reply, shown);
    ui_->txtMeas_time->setText(next.measTime);
    ui_->txtDia->setText(next.dia);
    ui_->txtSidA->setText(next.sidA);
    ui_->txtSidB->setText(next.sidB);
    ui_->txtLangd->setText(next.langd);
    ui_->txtArea->setText(next.area);
    ui_->txtFlode->setText(next.flode);
    ui_->txtFlodesgrans->setText(next.flodesgrans);
}

void Form1::ShowBrowseButtons() {
    ui_->cmdRight->show();
    ui_->cmdLeft->show();
    ui_->cmdEraseEEP->show();
    ui_->cmdSkrivUt->show();
}

void Form1::SetClock() {
    log_->Clear();
    lastStatus_ = WriteText(protocol::ClockCommand);
    platform_.Sleep(protocol::PauseAfterClockMs);
    SendDateTimeLine();
    if (lastStatus_ == 0) {
        log_->Append(WriteOkText);
    }
    lastReply_ = ReadReply();
}

void Form1::Erase() {
    if (dialogs_.ConfirmErase(this)) {
        lastStatus_ = WriteText(protocol::EraseCommand);
    }
}

void Form1::SendText() {
    log_->Clear();
    lastStatus_ = WriteText(ui_->txtSend->text());
    if (lastStatus_ == 0) {
        log_->Append(WriteOkText);
    }
    lastReply_ = ReadReply();
    log_->Append(QStringLiteral("Send Read = ") + lastReply_);
}

void Form1::PrintProtocol() {
    const print::ProtocolFields fields{
        ui_->txtFastighet->toPlainText(),
        ui_->txtMeas_time->text(),
        ui_->txtDia->text(),
        ui_->txtSidA->text(),
        ui_->txtSidB->text(),
        ui_->txtLangd->text(),
        ui_->txtArea->text(),
        ui_->txtFlode->text(),
        ui_->txtFlodesgrans->text(),
        ui_->txtAnm->toPlainText(),
    };
    const QDate printDate = ToQDateTime(platform_.Now()).date();
    switch (printer_.Print(print::ComposeProtocolPage(fields, printDate))) {
    case print::PrintOutcome::Printed:
        break;
    case print::PrintOutcome::NoDefaultPrinter:
        dialogs_.ShowPrintProblem(
            this, QStringLiteral("Ingen standardskrivare är vald. Protokollet skrevs inte ut."));
        break;
    case print::PrintOutcome::JobFailed:
        dialogs_.ShowPrintProblem(
            this, QStringLiteral("Utskriften kunde inte startas. Protokollet skrevs inte ut."));
        break;
    }
}

void Form1::Exit() {
    exited_ = true;
    lastStatus_ = WriteText(protocol::QuitCommand);
    platform_.Sleep(protocol::PauseAfterQuitMs);
    link_.CloseDevice();
    emit Exited();
}
