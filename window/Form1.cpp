/*
 * The main window: it turns button clicks into calls on the instrument session and shows the
 * exchanges those calls return in its fields and its debug log. Each bound click goes through
 * RunClick, which runs one handler at a time. While a handler runs, RunClick holds back further
 * clicks, print messages and a close request, then deals with them in order once it ends. Printing
 * builds a page from the fields and prints it. When an archive is given, a copy is kept in the
 * background and the print message comes from the archive's callback. Closing runs Exit once; Exit
 * quits the session and emits Exited.
 */
#include "Form1.h"

#include "BusyCursor.h"
#include "Dialogs.h"
#include "HelpFiles.h"
#include "PrintMessage.h"
#include "ProtocolArchive.h"
#include "WindowMenu.h"
#include "ui_Form1.h"

#include "Commands.h"
#include "LocalTime.h"
#include "Platform.h"
#include "ProtocolPrinter.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>

#include <QPointer>

#include <utility>

namespace {

// A message in place of the time stamp can be wider than the box: it is drawn smaller rather than
// cut, since a cut message ("nget instrument hittades") reads as a fault of its own.
void ShowWhole(QLineEdit* box, const QString& text) {
    constexpr qreal SmallestPointSize = 7.0;
    constexpr int FrameAndMargins = 8;
    QFont font = box->font();
    // Each call starts again from the size saved in the constructor rather than the box's current
    // font. A short text after a long one is then drawn full size again.
    font.setPointSizeF(box->property("designPointSize").toReal());
    const int room = box->width() - FrameAndMargins;
    while (font.pointSizeF() > SmallestPointSize &&
           QFontMetricsF(font).horizontalAdvance(text) > room) {
        // Example: at 9.75 pt, a text that first fits at 8.25 pt passes through 9.25 and 8.75. The
        // loop never goes below 7 pt, even if the text is then still too wide.
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    box->setFont(font);
    box->setText(text);
    // The cursor goes to the start, so a text that still does not fit shows its beginning.
    box->setCursorPosition(0);
}

} // namespace

const QString Form1::DesignCaption = QStringLiteral("Läckage & provtryckningsaggregat Ver 1.0");

Form1::Form1(Module1& link, Platform& platform, print::ProtocolPrinter& printer, Dialogs& dialogs,
             archive::ProtocolArchive* archive, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::Form1>()), session_(link, platform),
      platform_(platform), printer_(printer), dialogs_(dialogs), archive_(archive) {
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
    // The log's QObject parent is the text box, so the box deletes it.
    log_ = new DebugLog(ui_->txtTest);
    // This is saved before anything is shown, so ShowWhole always shrinks from the designer's
    // size.
    ui_->txtMeas_time->setProperty("designPointSize", ui_->txtMeas_time->font().pointSizeF());

    const LocalDateTime now = platform_.Now();
    ui_->txtDatumtid->setText(instrument::DateTimeTextOf(now));
    // The 30 spaces set the date well apart from the program's name in the caption bar.
    setWindowTitle(DesignCaption + QString(30, QLatin1Char(' ')) +
                   protocol::DateText(instrument::DateOf(now)));

    // With no primary screen the window keeps its default place; otherwise its present size is
    // centred in the screen's free area.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));
    }
    ui_->txtDia->setFocus();

    // One tick box shows or hides the log, the send field and its button together.
    connect(ui_->chkDebug, &QCheckBox::toggled, this, [this](bool ticked) {
        ui_->txtTest->setVisible(ticked);
        ui_->txtSend->setVisible(ticked);
        ui_->cmdSend->setVisible(ticked);
    });
    // Routing through RunClick makes each handler count as running, so work that arrives meanwhile
    // waits for it. cmdAvsluta is not bound; its closeEvent checks handlerRunning_ itself.
    const auto bind = [this](QPushButton* button, void (Form1::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { RunClick([this, handler] { (this->*handler)(); }); });
    };
    bind(ui_->cmdAnslut, &Form1::Connect);
    bind(ui_->cmdLeft, &Form1::Previous);
    bind(ui_->cmdRight, &Form1::Next);
    bind(ui_->cmdDatumTid, &Form1::SetClock);
    bind(ui_->cmdEraseEEP, &Form1::Erase);
    bind(ui_->cmdSend, &Form1::SendText);
    bind(ui_->cmdSkrivUt, &Form1::PrintProtocol);
    connect(ui_->cmdAvsluta, &QPushButton::clicked, this, &QWidget::close);

    menu_ = new WindowMenu(*this, session_, archive_);
    // The waiting text goes through ShowWhole, so it shrinks like any other message in the time
    // stamp box.
    answerWait_ = std::make_unique<AnswerWaitDisplay>(
        *this, platform_, [this] { ShowWhole(ui_->txtMeas_time, AnswerWaitDisplay::WaitingText); });
    session_.SetAnswerWait(answerWait_.get());
    menu_->AttachButtons(ui_->cmdAllaMatvarden, ui_->cmdMeny);
}

void Form1::SetProgramFacts(const ProgramFacts& facts, HelpFiles& files) {
    menu_->SetProgramFacts(facts, files);
}

Form1::~Form1() = default;

void Form1::RunClick(const std::function<void()>& click) {
    if (handlerRunning_) {
        // Only what is not the operator's input reaches the window during a wait; it runs after.
        clicksAfterHandler_.push_back(click);
        return;
    }
    // After Exit nothing runs, not even clicks that were queued before it.
    if (exited_) {
        return;
    }
    handlerRunning_ = true;
    click();
    handlerRunning_ = false;
    // The menu is refreshed after each handler, before the queued clicks run.
    menu_->Refresh();
    while (!clicksAfterHandler_.empty()) {
        const std::function<void()> next = clicksAfterHandler_.front();
        // The click is removed before it runs, so the nested RunClick, which drains the same
        // queue, never runs it twice.
        clicksAfterHandler_.erase(clicksAfterHandler_.begin());
        RunClick(next);
    }
    // Messages held back during the handler are shown only after the queued clicks; the list is
    // taken out and emptied first.
    for (const PrintMessage& message : std::exchange(messagesAfterHandler_, {})) {
        ShowPrintMessage(message);
    }
    if (std::exchange(closeRequested_, false)) {
        // Behind whatever else arrived during the click, as a close request during a pause is.
        QCoreApplication::postEvent(this, new QCloseEvent);
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    if (handlerRunning_) {
        // The click under way finishes first (at most its long wait), then the exit sequence.
        closeRequested_ = true;
        event->ignore();
        return;
    }
    // Exit runs only once; a close after it is simply accepted.
    if (!exited_) {
        Exit();
    }
    event->accept();
}

void Form1::ShowExchange(const instrument::Exchange& exchange) {
    // The log steps come first, then the clock text and the selection, each only when the exchange
    // carries it.
    for (const instrument::LogStep& step : exchange.log) {
        log_->Apply(step);
    }
    if (exchange.dateTimeText) {
        ui_->txtDatumtid->setText(*exchange.dateTimeText);
    }
    if (exchange.selection) {
        Display(instrument::ShowMeasurement(*exchange.selection));
    }
}

void Form1::Display(const instrument::MeasurementDisplay& shown) {
    ui_->txtStega->setText(shown.stega);
    ui_->txtAntal->setText(shown.antal);
    ShowWhole(ui_->txtMeas_time, shown.texts.measTime);
    ui_->txtDia->setText(shown.texts.dia);
    ui_->txtSidA->setText(shown.texts.sidA);
    ui_->txtSidB->setText(shown.texts.sidB);
    ui_->txtLangd->setText(shown.texts.langd);
    ui_->txtArea->setText(shown.texts.area);
    ui_->txtFlode->setText(shown.texts.flode);
    ui_->txtFlodesgrans->setText(shown.texts.flodesgrans);
}

void Form1::Connect() {
    instrument::Exchange exchange;
    {
        BusyCursor busy;
        // The busy cursor covers only the session call and is gone before the window is updated.
        exchange = session_.Connect();
    }
    ShowExchange(exchange);
    // The browse, erase and print buttons appear only when the connection returned a selection
    // whose kind MeasurementSelected accepts.
    if (exchange.selection && instrument::MeasurementSelected(exchange.selection->kind)) {
        ShowBrowseButtons();
    }
}

void Form1::Previous() {
    BusyCursor busy;
    ShowExchange(session_.Previous());
}

void Form1::Next() {
    BusyCursor busy;
    ShowExchange(session_.Next());
}

void Form1::ShowBrowseButtons() {
    ui_->cmdRight->show();
    ui_->cmdLeft->show();
    ui_->cmdEraseEEP->show();
    ui_->cmdSkrivUt->show();
}

void Form1::SetClock() {
    BusyCursor busy;
    ShowExchange(session_.SetClock());
}

void Form1::Erase() {
    // The question is asked before the busy cursor, so it is never shown under a wait cursor.
    if (dialogs_.ConfirmErase(this)) {
        BusyCursor busy;
        ShowExchange(session_.Erase());
    }
}

void Form1::SendText() {
    BusyCursor busy;
    ShowExchange(session_.SendText(ui_->txtSend->text()));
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
    const LocalDateTime now = platform_.Now();
    const QList<print::PageLine> page = print::ComposeProtocolPage(fields, instrument::DateOf(now));
    // Paper first: keeping the copy must never hold up or stop the print.
    const print::PrintOutcome outcome = printer_.Print(page);
    // With no archive, the message comes at once, without a keep result.
    if (archive_ == nullptr) {
        ShowPrintMessage(MessageAfterPrint(outcome, nullptr));
        return;
    }
    // The copy is kept in the background (the folder may be a slow or unreachable share); the
    // message about the print comes with it, once it is kept.
    const QDateTime printedAt(instrument::DateOf(now), QTime(now.hour, now.minute, now.second));
    archive_->KeepInBackground(
        {page, fields, printedAt, printer_.Geometry(), PaperNote(outcome, printer_.Name())},
        [window = QPointer<Form1>(this), outcome](const archive::KeepResult& kept) {
            // The callback may come after the window is gone or has exited; the QPointer and
            // exited_ checks keep it from showing anything then.
            if (window != nullptr && !window->exited_) {
                window->ShowPrintMessage(MessageAfterPrint(outcome, &kept));
            }
        });
}

void Form1::KeepWaitingCopies() {
    if (archive_ == nullptr) {
        return;
    }
    archive_->FlushPendingInBackground(
        [window = QPointer<Form1>(this)](const archive::KeepResult& flushed) {
            if (window != nullptr && !window->exited_) {
                // The outcome of the flush is worded by MessageAfterStart rather than
                // MessageAfterPrint.
                window->ShowPrintMessage(MessageAfterStart(flushed));
            }
        });
}

void Form1::ShowPrintMessage(const PrintMessage& message) {
    // A message that arrives during a click waits until RunClick has finished that click.
    if (handlerRunning_) {
        messagesAfterHandler_.push_back(message);
        return;
    }
    // A problem always gets a warning; a note is shown only when it has text, so a print with
    // nothing to say shows no box.
    if (message.problem) {
        dialogs_.ShowPrintProblem(this, message.text);
    } else if (!message.text.isEmpty()) {
        dialogs_.ShowPrintNote(this, message.text);
    }
}

void Form1::Exit() {
    // This is set first, so clicks and archive callbacks that arrive during Quit do nothing.
    exited_ = true;
    {
        BusyCursor busy;
        session_.Quit();
    }
    // The busy cursor is already gone when Exited is emitted.
    emit Exited();
}
