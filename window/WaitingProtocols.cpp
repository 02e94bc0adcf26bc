#include "WaitingProtocols.h"

#include "HelpFiles.h"

#include "ProtocolArchive.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

constexpr int LookAgainMs = 3000;

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString Paragraph(const archive::WaitingFolder& folder) {
    QString text =
        folder.count == 1
            ? QStringLiteral("1 protokoll väntar på att sparas i %1.").arg(Native(folder.folder))
            : QStringLiteral("%1 protokoll väntar på att sparas i %2.")
                  .arg(folder.count)
                  .arg(Native(folder.folder));
    if (folder.gone) {
        text += QStringLiteral(" Mappen finns inte längre (%1). Välj var protokollen ska sparas "
                               "i stället.")
                    .arg(folder.reason);
    } else if (!folder.reason.isEmpty()) {
        text += QStringLiteral(" Orsak: %1.").arg(folder.reason);
    } else {
        text += QStringLiteral(" Mappen har inte svarat ännu.");
    }
    return text;
}

} // namespace

WaitingProtocols::WaitingProtocols(archive::ProtocolArchive& archive, QWidget* parent)
    : QFrame(parent), archive_(archive), text_(new QLabel(this)),
      tryAgain_(new QPushButton(QStringLiteral("Försök igen"), this)),
      choose_(new QPushButton(QStringLiteral("Välj mapp…"), this)), again_(new QTimer(this)) {
    setObjectName(QStringLiteral("frmWaitingProtocols"));
    setFrameShape(QFrame::StyledPanel);
    text_->setObjectName(QStringLiteral("lblWaitingProtocols"));
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tryAgain_->setObjectName(QStringLiteral("cmdTryAgain"));
    tryAgain_->setAccessibleName(QStringLiteral("Försök spara protokollen som väntar igen"));
    choose_->setObjectName(QStringLiteral("cmdChooseWaitingFolder"));
    choose_->setAccessibleName(QStringLiteral("Välj mapp för protokollen som väntar"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(tryAgain_);
    buttons->addWidget(choose_);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addLayout(buttons);
    chooseFolder = [](QWidget* parent, const QString& gone) {
        return QFileDialog::getExistingDirectory(
            parent, QStringLiteral("Var ska protokollen som väntar sparas?"),
            QDir(gone).absolutePath());
    };
    connect(tryAgain_, &QPushButton::clicked, this, &WaitingProtocols::TryAgain);
    connect(choose_, &QPushButton::clicked, this, &WaitingProtocols::ChooseFolder);
    // The store is looked at again while the panel is there: a copy kept meanwhile, or one that
    // failed, shows.
    again_->setInterval(LookAgainMs);
    connect(again_, &QTimer::timeout, this, &WaitingProtocols::Refresh);
    again_->start();
    hide();
    Refresh();
}

WaitingProtocols* WaitingProtocols::AttachTo(QWidget* dialog, archive::ProtocolArchive& archive) {
    auto* panel = new WaitingProtocols(archive, dialog);
    if (auto* box = qobject_cast<QBoxLayout*>(dialog->layout())) {
        box->insertWidget(0, panel);
    }
    return panel;
}

void WaitingProtocols::ShowAtStart(QWidget* window, archive::ProtocolArchive& archive,
                                   HelpFiles& help) {
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("dlgWaitingProtocols"));
    dialog->setWindowTitle(QStringLiteral("Protokoll som väntar"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    OpenManualOnF1(dialog, help, ManualChapter::WaitingProtocols);
    auto* layout = new QVBoxLayout(dialog);
    auto* panel = new WaitingProtocols(archive, dialog);
    layout->addWidget(panel);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    layout->addWidget(close);
    connect(close, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Rows the start's own try saves in a moment are no news: the window comes only when they
    // still wait a few seconds on.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    connect(panel, &WaitingProtocols::Refreshed, dialog, [dialog, started](int waiting) {
        if (waiting > 0 && !dialog->isVisible() && started->elapsed() >= LookAgainMs - 500) {
            dialog->show();
        } else if (waiting == 0) {
            dialog->close();
        }
    });
}

QString WaitingProtocols::Text() const {
    return text_->text();
}

void WaitingProtocols::Refresh() {
    archive_.WaitingInBackground(
        [panel = QPointer<WaitingProtocols>(this)](const QList<archive::WaitingFolder>& waiting) {
            if (panel != nullptr) {
                panel->Show(waiting);
            }
        });
}

void WaitingProtocols::Show(const QList<archive::WaitingFolder>& waiting) {
    QStringList paragraphs;
    waiting_ = 0;
    goneFolder_.clear();
    for (const archive::WaitingFolder& folder : waiting) {
        waiting_ += folder.count;
        paragraphs.append(Paragraph(folder));
        if (folder.gone && goneFolder_.isEmpty()) {
            goneFolder_ = folder.folder;
        }
    }
    paragraphs.append(QStringLiteral("De är sparade på den här datorn så länge, och sparas i "
                                     "mappen så snart den går att nå."));
    text_->setText(paragraphs.join(QStringLiteral("\n\n")));
    choose_->setVisible(!goneFolder_.isEmpty());
    setVisible(waiting_ > 0);
    emit Refreshed(waiting_);
}

void WaitingProtocols::TryAgain() {
    tryAgain_->setEnabled(false);
    text_->setText(QStringLiteral("Försöker spara protokollen som väntar…"));
    archive_.FlushPendingInBackground(
        [panel = QPointer<WaitingProtocols>(this)](const archive::KeepResult&) {
            if (panel != nullptr) {
                panel->tryAgain_->setEnabled(true);
                panel->Refresh();
            }
        });
    // A folder that does not answer holds the try up: the button comes back meanwhile.
    QTimer::singleShot(LookAgainMs, this, [this] {
        tryAgain_->setEnabled(true);
        Refresh();
    });
}

void WaitingProtocols::ChooseFolder() {
    if (goneFolder_.isEmpty()) {
        return;
    }
    const QString chosen = chooseFolder(this, goneFolder_);
    if (chosen.isEmpty()) {
        return;
    }
    archive_.MoveWaitingInBackground(
        goneFolder_, QDir::cleanPath(QDir::fromNativeSeparators(chosen)),
        [panel = QPointer<WaitingProtocols>(this)](const archive::KeepResult&) {
            if (panel != nullptr) {
                panel->Refresh();
            }
        });
}
