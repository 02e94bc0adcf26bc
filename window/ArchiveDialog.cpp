#include "ArchiveDialog.h"

#include "FileOpener.h"
#include "KeptProtocolList.h"

#include "ArchiveSettings.h"
#include "Journal.h"
#include "JournalReader.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryFile>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace {

// What a screen reader says: the caption without the "&" that marks its letter.
QString WithoutMnemonic(const QString& text) {
    return QString(text).remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(WithoutMnemonic(text));
    return button;
}

QString ProtocolCount(int count) {
    return count == 1 ? QStringLiteral("1 sparat protokoll")
                      : QStringLiteral("%1 sparade protokoll").arg(count);
}

double Number(const QString& text) {
    bool ok = false;
    const double value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? value : -1.0;
}

} // namespace

// The list as the window shows it: sorted by the column the operator clicked (numbers as
// numbers; the PDF column by file name, so that sorting never looks at every file), narrowed to
// the protocols that never reached paper when asked, and a row whose PDF is gone says so to a
// screen reader in every cell.
class KeptProtocolView final : public QSortFilterProxyModel {
public:
    explicit KeptProtocolView(KeptProtocolList& list, QObject* parent)
        : QSortFilterProxyModel(parent), list_(list) {
        setSourceModel(&list);
    }
    void SetOnlyNotPrinted(bool only) {
        onlyNotPrinted_ = only;
        invalidateFilter();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::AccessibleDescriptionRole && index.isValid()) {
            const int row = mapToSource(index).row();
            if (!list_.EntryAt(row).pdfFile.isEmpty() && list_.PdfMissingAt(row)) {
                return KeptProtocolList::PdfMissingText;
            }
            return {};
        }
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& /*parent*/) const override {
        return !onlyNotPrinted_ || KeptProtocolList::NotPrintedOnPaper(list_.EntryAt(sourceRow));
    }
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const archive::JournalEntry& a = list_.EntryAt(left.row());
        const archive::JournalEntry& b = list_.EntryAt(right.row());
        switch (left.column()) {
        case KeptProtocolList::Flode:
            return Number(a.flode) < Number(b.flode);
        case KeptProtocolList::Flodesgrans:
            return Number(a.flodesgrans) < Number(b.flodesgrans);
        case KeptProtocolList::Pdf:
            return a.pdfFile < b.pdfFile;
        default:
            return QString::localeAwareCompare(left.data().toString(), right.data().toString()) < 0;
        }
    }

private:
    KeptProtocolList& list_;
    bool onlyNotPrinted_ = false;
};

ArchiveDialog::ArchiveDialog(archive::ArchiveSettings& settings, FileOpener& opener,
                             QWidget* parent)
    : QDialog(parent), settings_(settings), opener_(opener) {
    setWindowTitle(QStringLiteral("Protokollarkiv"));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabArkiv"));
    tabs_->setDocumentMode(true);
    tabs_->setAccessibleName(QStringLiteral("Sparade protokoll och inställningar"));
    tabs_->tabBar()->setAccessibleName(QStringLiteral("Delar av fönstret"));

    // --- the kept protocols ----------------------------------------------------------------
    auto* listPage = new QWidget(tabs_);
    listPage->setObjectName(QStringLiteral("pageProtokoll"));
    auto* searchLabel = new QLabel(QStringLiteral("&Sök:"), listPage);
    search_ = new QLineEdit(listPage);
    search_->setObjectName(QStringLiteral("txtSok"));
    search_->setAccessibleName(QStringLiteral("Sök bland sparade protokoll"));
    search_->setPlaceholderText(QStringLiteral("Fastighetsbeteckning, anmärkning eller datum"));
    search_->setClearButtonEnabled(true);
    searchLabel->setBuddy(search_);
    notPrinted_ = new QCheckBox(QStringLiteral("Bara &ej utskrivna"), listPage);
    notPrinted_->setObjectName(QStringLiteral("chkEjUtskrivna"));
    notPrinted_->setAccessibleName(WithoutMnemonic(notPrinted_->text()));
    notPrinted_->setToolTip(QStringLiteral("Visar bara protokoll som inte kom ut på papper"));

    list_ = new KeptProtocolList(this);
    view_ = new KeptProtocolView(*list_, this);
    table_ = new QTableView(listPage);
    table_->setObjectName(QStringLiteral("tblProtokoll"));
    table_->setAccessibleName(QStringLiteral("Sparade protokoll"));
    table_->setModel(view_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTabKeyNavigation(false);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // Rows of one height, so that a journal of many years scrolls without measuring each row.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {115, 170, 145, 110, 125, 160, 200};
    for (int column = 0; column < KeptProtocolList::Paper; ++column) {
        table_->setColumnWidth(column, widths[column]);
    }
    // Whether it reached paper, next to when it was printed.
    table_->horizontalHeader()->moveSection(KeptProtocolList::Paper, KeptProtocolList::Printed + 1);
    table_->setColumnWidth(KeptProtocolList::Paper, 170);
    // Newest first, as the journal gives it, until the operator clicks a column.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    table_->setSortingEnabled(true);
    table_->setMinimumSize(420, 140);

    status_ = new QLabel(listPage);
    status_->setObjectName(QStringLiteral("lblArkivStatus"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* openPdf = Button(QStringLiteral("Ö&ppna"), "cmdOpenPdf", listPage);
    auto* showInFolder = Button(QStringLiteral("&Visa i mappen"), "cmdShowInFolder", listPage);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(notPrinted_);
    auto* protocolButtons = new QHBoxLayout;
    protocolButtons->addWidget(status_, 1);
    protocolButtons->addWidget(openPdf);
    protocolButtons->addWidget(showInFolder);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->addLayout(searchRow);
    listLayout->addWidget(table_, 1);
    listLayout->addLayout(protocolButtons);
    tabs_->addTab(listPage, QStringLiteral("Sparade p&rotokoll"));

    // --- the settings: a part of their own, saved by their own button -------------------------
    auto* settingsPage = new QWidget(tabs_);
    settingsPage->setObjectName(QStringLiteral("pageInstallningar"));
    keepCopies_ =
        new QCheckBox(QStringLiteral("Spara en PDF-&kopia av varje protokoll"), settingsPage);
    keepCopies_->setObjectName(QStringLiteral("chkKeepCopies"));
    keepCopies_->setAccessibleName(WithoutMnemonic(keepCopies_->text()));
    keepCopies_->setChecked(settings_.KeepCopies());

    auto* folderLabel = new QLabel(QStringLiteral("&Mapp:"), settingsPage);
    folder_ = new QLineEdit(QDir::toNativeSeparators(settings_.Folder()), settingsPage);
    folder_->setObjectName(QStringLiteral("txtArchiveFolder"));
    folder_->setAccessibleName(QStringLiteral("Mapp för protokollkopior"));
    folder_->setMinimumWidth(240);
    folderLabel->setBuddy(folder_);
    auto* choose = Button(QStringLiteral("&Välj…"), "cmdChooseFolder", settingsPage);
    auto* open = Button(QStringLiteral("Öppna m&appen"), "cmdOpenFolder", settingsPage);

    auto* note = new QLabel(
        QStringLiteral("Kopiorna sparas i mappen, en undermapp per år, och varje dator skriver "
                       "sin journal \"protokoll <datorns namn>.csv\" där. Ligger mappen på en "
                       "server eller synkas den (till exempel med OneDrive), hamnar de också där."),
        settingsPage);
    note->setObjectName(QStringLiteral("lblMappInfo"));
    note->setWordWrap(true);

    save_ = Button(QStringLiteral("&Spara inställningarna"), "cmdSparaInstallningar", settingsPage);
    settingsStatus_ = new QLabel(settingsPage);
    settingsStatus_->setObjectName(QStringLiteral("lblInstallningStatus"));
    settingsStatus_->setWordWrap(true);
    settingsStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(choose);
    folderRow->addWidget(open);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(settingsStatus_, 1);
    saveRow->addWidget(save_, 0, Qt::AlignTop);
    auto* settingsLayout = new QVBoxLayout(settingsPage);
    settingsLayout->addWidget(keepCopies_);
    settingsLayout->addLayout(folderRow);
    settingsLayout->addWidget(note);
    settingsLayout->addLayout(saveRow);
    settingsLayout->addStretch(1);
    tabs_->addTab(settingsPage, QStringLiteral("&Inställningar"));

    // A list one only looked at is closed, not confirmed.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setText(QStringLiteral("Stäng"));
    close->setObjectName(QStringLiteral("cmdStang"));
    close->setAccessibleName(QStringLiteral("Stäng Protokollarkiv"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addWidget(buttons);

    // Each letter (Alt+letter) is used once among what shows together: the list's part or the
    // settings', with the tabs. Enter is handled by keyPressEvent: no button takes it for the
    // whole window.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
    }

    setTabOrder(search_, notPrinted_);
    setTabOrder(notPrinted_, table_);
    setTabOrder(table_, openPdf);
    setTabOrder(openPdf, showInFolder);
    setTabOrder(keepCopies_, folder_);
    setTabOrder(folder_, choose);
    setTabOrder(choose, open);
    setTabOrder(open, save_);

    connect(search_, &QLineEdit::textChanged, this, &ArchiveDialog::Filter);
    connect(notPrinted_, &QCheckBox::toggled, this, [this](bool only) {
        view_->SetOnlyNotPrinted(only);
        SelectFirst();
        ShowCount();
    });
    connect(table_, &QAbstractItemView::doubleClicked, this, &ArchiveDialog::OpenProtocol);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ArchiveDialog::TellAboutCurrent);
    connect(openPdf, &QPushButton::clicked, this, &ArchiveDialog::OpenProtocol);
    connect(showInFolder, &QPushButton::clicked, this, &ArchiveDialog::ShowProtocolInFolder);
    connect(choose, &QPushButton::clicked, this, &ArchiveDialog::ChooseFolder);
    connect(open, &QPushButton::clicked, this, &ArchiveDialog::OpenFolder);
    connect(save_, &QPushButton::clicked, this, &ArchiveDialog::SaveSettings);
    connect(buttons, &QDialogButtonBox::rejected, this, &ArchiveDialog::reject);

    LoadJournal(settings_.Folder());
    search_->setFocus();
    // As large as is comfortable, but never larger than the screen (a laptop at 150 %).
    QSize size = sizeHint().expandedTo(QSize(980, 560));
    if (const QScreen* screen =
            parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    }
    resize(size);
}

bool ArchiveDialog::ShowingSettings() const {
    return tabs_->currentIndex() == 1;
}

void ArchiveDialog::LoadJournal(const QString& archiveFolder) {
    journalError_.clear();
    loader_ = new KeptProtocolLoader(archiveFolder, true, this); // every PC's journal
    connect(loader_, &KeptProtocolLoader::Finished, this, &ArchiveDialog::ShowJournal);
    ShowCount();
}

ArchiveDialog::~ArchiveDialog() = default;

void ArchiveDialog::ShowJournal() {
    journalError_ = loader_->Error();
    KeptProtocolList::Contents contents = loader_->TakeContents();
    delete std::exchange(loader_, nullptr);
    if (!reloadFolder_.isEmpty()) {
        // The folder changed while the old one was read: the new one is what counts.
        LoadJournal(std::exchange(reloadFolder_, QString()));
        return;
    }
    list_->SetContents(std::move(contents));
    // What the operator typed while the journal was read counts.
    Filter(search_->text());
    emit JournalLoaded();
}

void ArchiveDialog::Filter(const QString& text) {
    list_->SetFilter(text);
    SelectFirst();
    ShowCount();
}

void ArchiveDialog::SelectFirst() {
    if (view_->rowCount() > 0) {
        table_->selectRow(0);
    }
}

void ArchiveDialog::ShowCount() {
    const int total = list_->Total();
    const int shown = view_->rowCount();
    QString text;
    if (loader_ != nullptr) {
        text = QStringLiteral("Läser journalen…");
    } else if (!journalError_.isEmpty()) {
        text = QStringLiteral("Journalen kunde inte läsas: ") + journalError_;
    } else if (total == 0) {
        text = QStringLiteral("Inga sparade protokoll i %1.")
                   .arg(QDir::toNativeSeparators(settings_.Folder()));
    } else if (shown == total) {
        text = ProtocolCount(total);
    } else {
        text = QStringLiteral("%1 av %2").arg(shown).arg(ProtocolCount(total));
    }
    if (!movedFrom_.isEmpty() && loader_ == nullptr) {
        text += QStringLiteral(" Protokollen som sparades tidigare ligger kvar i %1.")
                    .arg(QDir::toNativeSeparators(movedFrom_));
    }
    // The marked protocol's PDF that is gone, also for those who do not see the list.
    const int row = loader_ == nullptr && shown > 0 ? CurrentRow() : -1;
    if (row >= 0 && !list_->EntryAt(row).pdfFile.isEmpty() && list_->PdfMissingAt(row)) {
        text += QStringLiteral(" PDF-filen för det markerade protokollet finns inte längre.");
    }
    Say(status_, text);
}

void ArchiveDialog::Say(QLabel* label, const QString& text) {
    label->setText(text);
    // A screen reader hears the change, not only a sighted operator.
    label->setAccessibleName(text);
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

int ArchiveDialog::CurrentRow() const {
    QModelIndex current = table_->currentIndex();
    if (!current.isValid()) {
        current = view_->index(0, 0);
    }
    return current.isValid() ? view_->mapToSource(current).row() : -1;
}

void ArchiveDialog::TellAboutCurrent() {
    ShowCount();
}

void ArchiveDialog::OpenProtocol() {
    const int row = CurrentRow();
    if (row < 0) {
        return;
    }
    if (list_->EntryAt(row).pdfFile.isEmpty()) {
        Say(status_, QStringLiteral("Ingen PDF sparades av det här protokollet."));
        return;
    }
    if (list_->PdfMissingAt(row)) {
        Say(status_, QStringLiteral("PDF-filen finns inte längre: ") +
                         QDir::toNativeSeparators(list_->PdfPathAt(row)));
        return;
    }
    ShowCount();
    opener_.Open(list_->PdfPathAt(row));
}

void ArchiveDialog::ShowProtocolInFolder() {
    const int row = CurrentRow();
    if (row < 0) {
        return;
    }
    const QString path = list_->PdfPathAt(row);
    opener_.ShowInFolder(path.isEmpty() ? settings_.Folder() : path);
}

void ArchiveDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter opens a protocol only from the list; in the search box it goes to the list; on a
    // button it is that button; elsewhere it does nothing.
    QWidget* focused = focusWidget();
    if (focused == table_) {
        OpenProtocol();
    } else if (focused == search_) {
        table_->setFocus();
    } else if (auto* button = qobject_cast<QPushButton*>(focused)) {
        button->click();
    }
}

namespace {

// Whether a protocol can be kept in the folder: made if it is not there, and a file written and
// removed in it. Empty when it can; else why not, for the operator.
QString FolderProblem(const QString& folder) {
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        return QStringLiteral("det är en fil, inte en mapp");
    }
    if (!QDir().mkpath(folder)) {
        return QStringLiteral("mappen kunde inte skapas");
    }
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".lackprov-provfil-XXXXXX")));
    if (!probe.open() || probe.write("x", 1) != 1 || !probe.flush()) {
        return QStringLiteral("ingen rätt att skriva i mappen");
    }
    return {};
}

} // namespace

void ArchiveDialog::SaveSettings() {
    const QString typed = folder_->text().trimmed();
    if (typed.isEmpty()) {
        Say(settingsStatus_, QStringLiteral("Skriv eller välj en mapp. Inställningarna har inte "
                                            "ändrats."));
        folder_->setFocus();
        return;
    }
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(typed));
    const bool keep = keepCopies_->isChecked();
    const bool folderChanged = folder != settings_.Folder();
    if (!folderChanged) {
        ApplySettings(keep, folder);
        return;
    }
    // The folder may be a share that is slow or gone: it is tried away from the window.
    save_->setEnabled(false);
    Say(settingsStatus_, QStringLiteral("Kontrollerar mappen…"));
    auto problem = std::make_shared<QString>();
    QThread* check = QThread::create([folder, problem] { *problem = FolderProblem(folder); });
    connect(check, &QThread::finished, check, &QObject::deleteLater);
    connect(check, &QThread::finished, this, [this, keep, folder, problem] {
        save_->setEnabled(true);
        if (!problem->isEmpty()) {
            Say(settingsStatus_,
                QStringLiteral("Mappen %1 kan inte användas: %2. Inställningarna har inte "
                               "ändrats.")
                    .arg(QDir::toNativeSeparators(folder), *problem));
            return;
        }
        ApplySettings(keep, folder);
    });
    check->start();
}

void ArchiveDialog::ApplySettings(bool keep, const QString& folder) {
    // Only what the operator changed becomes the user's own: the rest keeps following the
    // machine-wide default.
    if (keep != settings_.KeepCopies()) {
        settings_.SetKeepCopies(keep);
    }
    const QString before = settings_.Folder();
    QString text = keep ? QStringLiteral("Sparat. En kopia av varje protokoll sparas i %1.")
                              .arg(QDir::toNativeSeparators(folder))
                        : QStringLiteral("Sparat. Inga kopior sparas av protokollen.");
    if (folder != before) {
        settings_.SetFolder(folder);
        folder_->setText(QDir::toNativeSeparators(folder));
        movedFrom_ = before;
        text += QStringLiteral(" De protokoll som redan sparats ligger kvar i %1; listan visar nu "
                               "den nya mappen.")
                    .arg(QDir::toNativeSeparators(before));
        if (loader_ != nullptr) {
            reloadFolder_ = folder;
        } else {
            LoadJournal(folder);
        }
    }
    Say(settingsStatus_, text);
}

void ArchiveDialog::ChooseFolder() {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Mapp för protokollkopior"), folder_->text());
    if (!chosen.isEmpty()) {
        folder_->setText(QDir::toNativeSeparators(chosen));
    }
}

void ArchiveDialog::OpenFolder() {
    const QString folder = QDir::fromNativeSeparators(folder_->text().trimmed());
    // A folder nothing was saved in yet is made, so the file manager has something to show.
    QDir().mkpath(folder);
    opener_.ShowInFolder(folder);
}
