#include "WindowMenu.h"

#include "ArchiveDialog.h"
#include "BusyCursor.h"
#include "FileOpener.h"
#include "Form1.h"
#include "HelpFiles.h"
#include "MeasurementListDialog.h"

#include "InstrumentSession.h"
#include "Journal.h"
#include "ProtocolArchive.h"
#include "WaitingProtocols.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

#ifdef Q_OS_WIN
// Our entries in the system menu: below the system's commands (0xF000 and up), multiples of 16
// since Windows uses the low four bits of a system command itself.
constexpr UINT FirstSystemMenuCommand = 0x0010;
UINT SystemMenuCommand(std::size_t index) {
    return FirstSystemMenuCommand * static_cast<UINT>(index + 1);
}
#endif

} // namespace

// The letter after & chooses the entry in an open menu.
const QString WindowMenu::AllMeasurementsText = QStringLiteral("Alla &mätvärden…");
const QString WindowMenu::ArchiveText = QStringLiteral("Protokoll&arkiv…");
const QString WindowMenu::AboutText = QStringLiteral("&Om Läckageprovning…");
const QString WindowMenu::ManualText = QStringLiteral("&Bruksanvisning");

WindowMenu::WindowMenu(Form1& form, instrument::InstrumentSession& session,
                       archive::ProtocolArchive* archive)
    : QObject(&form), form_(form), session_(session), archive_(archive),
      desktopOpener_(std::make_unique<DesktopFileOpener>()), opener_(desktopOpener_.get()),
      desktopHelpFiles_(std::make_unique<DesktopHelpFiles>()), helpFiles_(desktopHelpFiles_.get()) {
    Add(
        AllMeasurementsText, QStringLiteral("actAllaMatvarden"), QKeySequence(Qt::CTRL | Qt::Key_M),
        [this] { ShowAllMeasurements(); }, [this] { return session_.MeasCount() > 0; });
    if (archive_ != nullptr) {
        Add(ArchiveText, QStringLiteral("actProtokollarkiv"), QKeySequence(Qt::CTRL | Qt::Key_J),
            [this] { ShowArchive(); });
    }
    Add(ManualText, QStringLiteral("actBruksanvisning"), QKeySequence(Qt::Key_F1),
        [this] { ShowManual(); });
    Add(AboutText, QStringLiteral("actOm"), QKeySequence(Qt::CTRL | Qt::Key_I),
        [this] { ShowAbout(); });
    // The text boxes keep their own context menus; the window's background shows these entries.
    form_.setContextMenuPolicy(Qt::ActionsContextMenu);
    form_.installEventFilter(this);
    // Shift+F10 and the menu key bring these entries wherever the focus is, also in a text box.
    for (QWidget* control : form_.findChildren<QWidget*>()) {
        control->installEventFilter(this);
    }
#ifdef Q_OS_WIN
    QCoreApplication::instance()->installNativeEventFilter(this);
#endif
    Refresh();
}

WindowMenu::~WindowMenu() {
#ifdef Q_OS_WIN
    QCoreApplication::instance()->removeNativeEventFilter(this);
#endif
}

QAction* WindowMenu::Add(const QString& text, const QString& objectName,
                         const QKeySequence& shortcut, std::function<void()> run,
                         std::function<bool()> available) {
    auto* action = new QAction(text, this);
    action->setObjectName(objectName);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    form_.addAction(action);
    if (menu_ != nullptr) {
        menu_->addAction(action);
    }
    entries_.push_back({action, std::move(available)});
    Refresh();
    return action;
}

void WindowMenu::AttachButtons(QPushButton* allMeasurements, QPushButton* menu) {
    allMeasurementsButton_ = allMeasurements;
    connect(allMeasurements, &QPushButton::clicked, this,
            [this] { entries_.front().action->trigger(); });
    connect(menu, &QPushButton::clicked, this,
            [this, menu] { PopUp(menu->mapToGlobal(QPoint(0, menu->height()))); });
    Refresh();
}

QMenu* WindowMenu::Menu() {
    // Made when first shown: the first paint of the window does not need it.
    if (menu_ == nullptr) {
        menu_ = new QMenu(&form_);
        menu_->setObjectName(QStringLiteral("mnuFonster"));
        for (const Entry& entry : entries_) {
            menu_->addAction(entry.action);
        }
    }
    return menu_;
}

void WindowMenu::PopUp(const QPoint& at) {
    // The menu key may come as a key and as a context menu request.
    if (menu_ != nullptr && menu_->isVisible()) {
        return;
    }
    Refresh();
    Menu()->popup(at);
}

void WindowMenu::Refresh() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const bool enabled = !entries_[i].available || entries_[i].available();
        entries_[i].action->setEnabled(enabled);
        if (i == 0 && allMeasurementsButton_ != nullptr) {
            allMeasurementsButton_->setEnabled(enabled);
        }
#ifdef Q_OS_WIN
        if (systemMenuExtended_) {
            EnableMenuItem(GetSystemMenu(reinterpret_cast<HWND>(form_.winId()), FALSE),
                           SystemMenuCommand(i), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        }
#endif
    }
}

bool WindowMenu::eventFilter(QObject* watched, QEvent* event) {
    // Not every window system turns Shift+F10 into a context menu request, and a text box would
    // otherwise take the request for its own copy menu.
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    const bool menuKey =
        key != nullptr && (key->key() == Qt::Key_Menu ||
                           (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier));
    if (menuKey ||
        (event->type() == QEvent::ContextMenu &&
         static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard)) {
        // Under the control that has the focus, where the operator is looking.
        auto* control = qobject_cast<QWidget*>(watched);
        if (control != nullptr && (control == &form_ || form_.isAncestorOf(control))) {
            const QWidget* focused = form_.focusWidget() != nullptr ? form_.focusWidget() : control;
            PopUp(focused->mapToGlobal(QPoint(0, focused->height())));
            return true;
        }
    }
    if (watched == &form_ && event->type() == QEvent::Show && !systemMenuExtended_) {
        ExtendSystemMenu();
    }
    // The exit sequence must not meet a selection under way on the list's thread.
    if (watched == &form_ && event->type() == QEvent::Close) {
        if (auto* list = form_.findChild<MeasurementListDialog*>()) {
            list->StopAndWait();
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowMenu::ExtendSystemMenu() {
#ifdef Q_OS_WIN
    systemMenuExtended_ = true;
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(form_.winId()), FALSE);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const QAction* action = entries_[i].action;
        QString text = action->text();
        if (!action->shortcut().isEmpty()) {
            text += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText);
        }
        AppendMenuW(menu, MF_STRING, SystemMenuCommand(i),
                    reinterpret_cast<const wchar_t*>(text.utf16()));
    }
    Refresh();
#endif
}

bool WindowMenu::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef Q_OS_WIN
    const auto* msg = static_cast<const MSG*>(message);
    if (eventType != "windows_generic_MSG" || msg->message != WM_SYSCOMMAND ||
        msg->hwnd != reinterpret_cast<HWND>(form_.winId())) {
        return false;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if ((msg->wParam & 0xFFF0) == SystemMenuCommand(i)) {
            Refresh();
            if (entries_[i].action->isEnabled()) {
                entries_[i].action->trigger();
            }
            *result = 0;
            return true;
        }
    }
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    Q_UNUSED(result);
#endif
    return false;
}

void WindowMenu::ShowAllMeasurements() {
    if (session_.MeasCount() <= 0 || form_.findChild<MeasurementListDialog*>() != nullptr) {
        return;
    }
    const QString journal =
        archive_ != nullptr ? QDir(archive_->Settings().Folder()).filePath(archive::JournalFileName)
                            : QString();
    auto* dialog = new MeasurementListDialog(
        session_, journal,
        [this](instrument::Exchange exchange) {
            // The debug pane logs the readings; the main window keeps showing its measurement.
            exchange.selection.reset();
            form_.ShowExchange(exchange);
        },
        &form_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    OpenManualOnF1(dialog, *helpFiles_, ManualChapter::AllMeasurements);
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { ShowChosenMeasurement(dialog->ChosenNr()); });
    // Window-modal: no click reaches the instrument through the main window while the list reads.
    dialog->open();
}

void WindowMenu::ShowChosenMeasurement(int measNr) {
    if (measNr <= 0) {
        return;
    }
    form_.RunClick([this, measNr] {
        BusyCursor busy;
        form_.ShowExchange(session_.Select(measNr));
    });
}

void WindowMenu::ShowArchive() {
    if (archive_ == nullptr || form_.findChild<ArchiveDialog*>() != nullptr) {
        return;
    }
    auto* dialog = new ArchiveDialog(archive_->Settings(), *opener_, &form_);
    WaitingProtocols::AttachTo(dialog, *archive_); // protocols waiting on this PC, if any
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    OpenManualOnF1(dialog, *helpFiles_, [dialog] {
        return dialog->ShowingSettings() ? ManualChapter::ArchiveSettings : ManualChapter::Archive;
    });
    dialog->open();
}

void WindowMenu::SetProgramFacts(const ProgramFacts& facts, HelpFiles& files) {
    facts_ = facts;
    helpFiles_ = &files;
}

void WindowMenu::ShowAbout() {
    if (form_.findChild<AboutDialog*>() != nullptr) {
        return;
    }
    const bool keeps = archive_ != nullptr && archive_->Settings().KeepCopies();
    auto* dialog = new AboutDialog(facts_, keeps ? archive_->Settings().Folder() : QString(),
                                   *helpFiles_, &form_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    OpenManualOnF1(dialog, *helpFiles_, ManualChapter::About);
    dialog->open();
}

void WindowMenu::ShowManual() {
    helpFiles_->Open(&form_, ManualChapterPath(QCoreApplication::applicationDirPath(),
                                               ManualChapter::MainWindow));
}
