#include "ArchiveDialog.h"

#include "FileOpener.h"
#include "KeptProtocolList.h"

#include "ArchiveSettings.h"
#include "Journal.h"
#include "JournalReader.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    return button;
}

} // namespace

ArchiveDialog::ArchiveDialog(archive::ArchiveSettings& settings, FileOpener& opener,
                             QWidget* parent)
    : QDialog(parent), settings_(settings), opener_(opener) {
    setWindowTitle(QStringLiteral("Protokollarkiv"));

    // --- the kept protocols ----------------------------------------------------------------
    auto* searchLabel = new QLabel(QStringLiteral("&Sök:"), this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("txtSok"));
    search_->setAccessibleName(QStringLiteral("Sök bland sparade protokoll"));
    search_->setPlaceholderText(QStringLiteral("Fastighetsbeteckning, anmärkning eller datum"));
    search_->setClearButtonEnabled(true);
    searchLabel->setBuddy(search_);

    list_ = new KeptProtocolList(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("tblProtokoll"));
    table_->setAccessibleName(QStringLiteral("Sparade protokoll"));
    table_->setModel(list_);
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
    const int widths[] = {115, 170, 145, 110, 125, 160};
    for (int column = 0; column < KeptProtocolList::Pdf; ++column) {
        table_->setColumnWidth(column, widths[column]);
    }
    table_->setMinimumSize(900, 260);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblArkivStatus"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* openPdf = Button(QStringLiteral("Ö&ppna"), "cmdOpenPdf", this);
    auto* showInFolder = Button(QStringLiteral("&Visa i mappen"), "cmdShowInFolder", this);
    // Enter opens the marked protocol, from the search box as from the list.
    openPdf->setDefault(true);

    // --- the settings ------------------------------------------------------------------------
    auto* settingsBox = new QGroupBox(QStringLiteral("Inställningar"), this);
    keepCopies_ =
        new QCheckBox(QStringLiteral("Spara en PDF-kopia av varje protokoll"), settingsBox);
    keepCopies_->setObjectName(QStringLiteral("chkKeepCopies"));
    keepCopies_->setAccessibleName(keepCopies_->text());
    keepCopies_->setChecked(settings_.KeepCopies());

    auto* folderLabel = new QLabel(QStringLiteral("&Mapp:"), settingsBox);
    folder_ = new QLineEdit(QDir::toNativeSeparators(settings_.Folder()), settingsBox);
    folder_->setObjectName(QStringLiteral("txtArchiveFolder"));
    folder_->setAccessibleName(QStringLiteral("Mapp för protokollkopior"));
    folder_->setMinimumWidth(360);
    folderLabel->setBuddy(folder_);
    auto* choose = Button(QStringLiteral("Välj…"), "cmdChooseFolder", settingsBox);
    auto* open = Button(QStringLiteral("Öppna mappen"), "cmdOpenFolder", settingsBox);

    auto* note = new QLabel(QStringLiteral("Kopiorna sparas i mappen, en undermapp per år, och "
                                           "varje dator skriver sin journal \"protokoll "
                                           "<datorns namn>.csv\" där."),
                            settingsBox);
    note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setText(QStringLiteral("Avbryt"));
    ok->setAccessibleName(QStringLiteral("OK, spara inställningarna"));
    cancel->setAccessibleName(QStringLiteral("Avbryt"));
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search_, 1);
    auto* protocolButtons = new QHBoxLayout;
    protocolButtons->addWidget(status_, 1);
    protocolButtons->addWidget(openPdf);
    protocolButtons->addWidget(showInFolder);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(choose);
    folderRow->addWidget(open);
    auto* settingsLayout = new QVBoxLayout(settingsBox);
    settingsLayout->addWidget(keepCopies_);
    settingsLayout->addLayout(folderRow);
    settingsLayout->addWidget(note);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(table_, 1);
    layout->addLayout(protocolButtons);
    layout->addWidget(settingsBox);
    layout->addWidget(buttons);

    setTabOrder(search_, table_);
    setTabOrder(table_, openPdf);
    setTabOrder(openPdf, showInFolder);
    setTabOrder(showInFolder, keepCopies_);
    setTabOrder(keepCopies_, folder_);
    setTabOrder(folder_, choose);
    setTabOrder(choose, open);
    setTabOrder(open, ok);
    setTabOrder(ok, cancel);

    connect(search_, &QLineEdit::textChanged, this, &ArchiveDialog::Filter);
    connect(table_, &QAbstractItemView::doubleClicked, this, &ArchiveDialog::OpenProtocol);
    connect(openPdf, &QPushButton::clicked, this, &ArchiveDialog::OpenProtocol);
    connect(showInFolder, &QPushButton::clicked, this, &ArchiveDialog::ShowProtocolInFolder);
    connect(choose, &QPushButton::clicked, this, &ArchiveDialog::ChooseFolder);
    connect(open, &QPushButton::clicked, this, &ArchiveDialog::OpenFolder);
    connect(buttons, &QDialogButtonBox::accepted, this, &ArchiveDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ArchiveDialog::reject);

    const QString archiveFolder = settings_.Folder();
    loader_ = new KeptProtocolLoader(archiveFolder, true, this); // every PC's journal
    connect(loader_, &KeptProtocolLoader::Finished, this, &ArchiveDialog::ShowJournal);
    ShowCount();
    search_->setFocus();
    resize(sizeHint().expandedTo(QSize(980, 560)));
}

ArchiveDialog::~ArchiveDialog() = default;

void ArchiveDialog::ShowJournal() {
    journalError_ = loader_->Error();
    list_->SetContents(loader_->TakeContents());
    delete std::exchange(loader_, nullptr);
    // What the operator typed while the journal was read counts.
    Filter(search_->text());
    emit JournalLoaded();
}

void ArchiveDialog::Filter(const QString& text) {
    list_->SetFilter(text);
    if (list_->Shown() > 0) {
        table_->selectRow(0);
    }
    ShowCount();
}

void ArchiveDialog::ShowCount() {
    if (loader_ != nullptr) {
        status_->setText(QStringLiteral("Läser journalen…"));
    } else if (!journalError_.isEmpty()) {
        status_->setText(QStringLiteral("Journalen kunde inte läsas: ") + journalError_);
    } else if (list_->Total() == 0) {
        status_->setText(QStringLiteral("Inga sparade protokoll ännu."));
    } else if (list_->Shown() == list_->Total()) {
        status_->setText(QStringLiteral("%1 sparade protokoll").arg(list_->Total()));
    } else {
        status_->setText(
            QStringLiteral("%1 av %2 sparade protokoll").arg(list_->Shown()).arg(list_->Total()));
    }
}

int ArchiveDialog::CurrentRow() const {
    const QModelIndex current = table_->currentIndex();
    if (current.isValid()) {
        return current.row();
    }
    return list_->Shown() > 0 ? 0 : -1;
}

void ArchiveDialog::OpenProtocol() {
    const int row = CurrentRow();
    if (row < 0) {
        return;
    }
    if (list_->EntryAt(row).pdfFile.isEmpty()) {
        status_->setText(QStringLiteral("Ingen PDF sparades av det här protokollet."));
        return;
    }
    if (list_->PdfMissingAt(row)) {
        status_->setText(QStringLiteral("PDF-filen finns inte längre: ") +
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

void ArchiveDialog::accept() {
    // Only what the operator changed becomes the user's own: the rest keeps following the
    // machine-wide default.
    if (keepCopies_->isChecked() != settings_.KeepCopies()) {
        settings_.SetKeepCopies(keepCopies_->isChecked());
    }
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(folder_->text().trimmed()));
    if (!folder_->text().trimmed().isEmpty() && folder != settings_.Folder()) {
        settings_.SetFolder(folder);
    }
    QDialog::accept();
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
