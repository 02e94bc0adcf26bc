#include "AboutDialog.h"

#include "HelpFiles.h"
#include "ProgramVersion.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(const ProgramFacts& facts, const QString& archiveFolder, HelpFiles& files,
                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Om Läckageprovning"));

    const QString backend =
        facts.linkBackend.isEmpty() ? QStringLiteral("okänd") : facts.linkBackend;
    const QString archive = archiveFolder.isEmpty() ? QStringLiteral("kopior sparas inte")
                                                    : QDir::toNativeSeparators(archiveFolder);
    text_ = QStringLiteral(LACKPROV_PRODUCT_NAME) + QLatin1Char('\n') +
            QStringLiteral("PC-program för läckage- och provtryckningsaggregatet") +
            QLatin1Char('\n') + QStringLiteral("Version %1").arg(QStringLiteral(LACKPROV_VERSION)) +
            QLatin1Char('\n') + QStringLiteral(LACKPROV_COPYRIGHT) + QStringLiteral("\n\n") +
            QStringLiteral("Programmet använder Qt under GNU Lesser General Public License "
                           "version 3; Qt:s bibliotek får bytas mot andra versioner. Licenserna "
                           "för programmet och för allt det innehåller visas med knappen nedan.") +
            QStringLiteral("\n\n") +
            QStringLiteral("Anslutning till instrumentet: %1").arg(backend) + QLatin1Char('\n') +
            QStringLiteral("Protokollarkiv: %1").arg(archive);

    auto* factsLabel = new QLabel(text_, this);
    factsLabel->setObjectName(QStringLiteral("lblAboutText"));
    factsLabel->setWordWrap(true);
    factsLabel->setMinimumWidth(460);
    // Selectable, so it can be copied into an e-mail to support.
    factsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    factsLabel->setTextFormat(Qt::PlainText);

    auto* notices = new QPushButton(QStringLiteral("Licenser för ingående programvara"), this);
    notices->setObjectName(QStringLiteral("cmdLicenser"));
    const QString noticesPath = NoticesPath(QCoreApplication::applicationDirPath());
    connect(notices, &QPushButton::clicked, this,
            [this, &files, noticesPath] { files.Open(this, noticesPath); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Stäng"));
    buttons->addButton(notices, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(factsLabel);
    layout->addWidget(buttons);
}

QString AboutDialog::Text() const {
    return text_;
}
