/*
 * Builds the About box in its constructor from the texts the caller passes and the program's
 * version information, with fixed fallbacks where that information is empty. The two contact lines
 * are rich-text labels from linkLabel, whose clicks go to OpenDesktopUrl.
 */
#include "shell/main/AboutBox.h"

#include "platform/system/Desktop.h"
#include "shell/main/HLMVersion.h"
#include "shell/common/HLMVersionInfo.h"
#include "shell/main/MainIcons.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

// A link on the skin's content colour, blue in every state.
QLabel* linkLabel(QWidget* parent, const QString& href, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    // Both parts are escaped because the label reads them as HTML. The two-argument arg() fills
    // both places in one pass; chained calls would take a %20 inside the address for another
    // placeholder. An empty text leaves an empty label, with no dead link.
    label->setText(text.isEmpty() ? QString()
                                  : QStringLiteral("<a style=\"color:#0055cc\" href=\"%1\">%2</a>")
                                        .arg(href.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Base);
    label->setContentsMargins(6, 3, 6, 3);
    // With this on, QLabel would open the link itself and not emit linkActivated.
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { OpenDesktopUrl(QUrl(link)); });
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* owner, const QString& notice, const QString& supportEmail, const QString& webSite)
    : QDialog(owner)
{
    const THLMVersionInfo info;
    setWindowTitle(info.ProductName().isEmpty() ? QStringLiteral("Hollowmere") : info.ProductName());

    auto* logo = new QLabel(this);
    logo->setPixmap(MainIcon(QStringLiteral("house")).pixmap(40, 40));
    ProductName = new QLabel(QStringLiteral("Hollowmere"), this);
    QFont big = ProductName->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    ProductName->setFont(big);
    // The file's own version wins; programVersion() stands in when it is empty.
    const QString version = info.FileVersion().isEmpty() ? programVersion() : info.FileVersion();
    Version = new QLabel(QStringLiteral("Version") + QLatin1Char(' ') + version, this);
    Notice = new QLabel(notice, this);
    SupportEmail = linkLabel(this, QStringLiteral("mailto:") + supportEmail, supportEmail);
    // fromUserInput adds a scheme to a bare host name, so the link can be opened while the label
    // shows the text as given.
    WebSite = linkLabel(this, QUrl::fromUserInput(webSite).toString(), webSite);

    auto* head = new QHBoxLayout;
    head->addWidget(logo);
    auto* titles = new QVBoxLayout;
    titles->addWidget(ProductName);
    titles->addWidget(Version);
    head->addLayout(titles, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addSpacing(8);
    layout->addWidget(Notice);
    layout->addWidget(SupportEmail);
    layout->addWidget(WebSite);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

} // namespace hlm
