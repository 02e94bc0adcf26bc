#include "AboutDialog.h"

#include "HelpFiles.h"
#include "ProgramVersion.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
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
            QStringLiteral("Programmet använder Qt %1, © The Qt Company Ltd. och andra, under "
                           "GNU Lesser General Public License version 3; Qt:s bibliotek får bytas "
                           "mot andra versioner. Licenserna för programmet och för allt det "
                           "innehåller visas med knappen nedan.")
                .arg(QString::fromLatin1(qVersion())) +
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

    auto* notices = new QPushButton(QStringLiteral("&Licenser för ingående programvara"), this);
    notices->setObjectName(QStringLiteral("cmdLicenser"));
    connect(notices, &QPushButton::clicked, this, [this, &files] {
        files.Open(this, NoticesPath(QCoreApplication::applicationDirPath()));
    });
    auto* aboutQt = new QPushButton(QStringLiteral("Om &Qt…"), this);
    aboutQt->setObjectName(QStringLiteral("cmdOmQt"));
    connect(aboutQt, &QPushButton::clicked, this,
            [this] { QMessageBox::aboutQt(this, QStringLiteral("Om Qt")); });
    auto* copy = new QPushButton(QStringLiteral("&Kopiera"), this);
    copy->setObjectName(QStringLiteral("cmdKopiera"));
    copy->setToolTip(QStringLiteral("Kopierar texten, till exempel till ett e-postmeddelande"));
    connect(copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(text_); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setText(QStringLiteral("Stäng"));
    close->setObjectName(QStringLiteral("cmdStang"));
    buttons->addButton(copy, QDialogButtonBox::ActionRole);
    buttons->addButton(aboutQt, QDialogButtonBox::HelpRole);
    buttons->addButton(notices, QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Stäng has the focus when the window opens, so Enter closes it, as the operator expects.
    close->setDefault(true);
    close->setFocus();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(factsLabel);
    layout->addWidget(buttons);
}

QString AboutDialog::Text() const {
    return text_;
}
