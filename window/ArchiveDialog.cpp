#include "ArchiveDialog.h"

#include "ArchiveSettings.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

ArchiveDialog::ArchiveDialog(archive::ArchiveSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setWindowTitle(QStringLiteral("Protokollarkiv"));

    keepCopies_ = new QCheckBox(QStringLiteral("Spara en PDF-kopia av varje protokoll"), this);
    keepCopies_->setObjectName(QStringLiteral("chkKeepCopies"));
    keepCopies_->setChecked(settings_.KeepCopies());

    folder_ = new QLineEdit(QDir::toNativeSeparators(settings_.Folder()), this);
    folder_->setObjectName(QStringLiteral("txtArchiveFolder"));
    folder_->setMinimumWidth(360);
    auto* choose = new QPushButton(QStringLiteral("Välj…"), this);
    choose->setObjectName(QStringLiteral("cmdChooseFolder"));
    auto* open = new QPushButton(QStringLiteral("Öppna mappen"), this);
    open->setObjectName(QStringLiteral("cmdOpenFolder"));

    auto* note = new QLabel(QStringLiteral("Kopiorna och journalen protokoll.csv sparas bara på "
                                           "den här datorn, en undermapp per år."),
                            this);
    note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Avbryt"));

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(choose);
    folderRow->addWidget(open);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(keepCopies_);
    layout->addWidget(new QLabel(QStringLiteral("Mapp:"), this));
    layout->addLayout(folderRow);
    layout->addWidget(note);
    layout->addWidget(buttons);

    connect(choose, &QPushButton::clicked, this, &ArchiveDialog::ChooseFolder);
    connect(open, &QPushButton::clicked, this, &ArchiveDialog::OpenFolder);
    connect(buttons, &QDialogButtonBox::accepted, this, &ArchiveDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ArchiveDialog::reject);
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
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
