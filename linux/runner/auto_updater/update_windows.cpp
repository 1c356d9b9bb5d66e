/*
 * Builds the French windows that present an update check's outcome and hands web addresses to the
 * browser. The two plain messages share openMessage(), while a found update gets an
 * UpdateAvailableDialog laid out from the feed item. Links in the notes, the notes link and the
 * download button all go through openHttpUrlInBrowser(), which refuses anything but http and
 * https. The functions in UpdateWindows return as soon as the window is open, and the window
 * deletes itself on closing, so a caller that keeps the pointer needs a QPointer.
 */
#include "linux/runner/auto_updater/update_windows.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace orvanta {

namespace {
// An empty or relative address fails for want of a scheme and host, which lets callers use this as
// their test for a missing link too.
bool isHttp(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QMessageBox* openMessage(QMessageBox::Icon icon, const QString& objectName, const QString& text,
                         const QString& informativeText)
{
    auto* box = new QMessageBox(QApplication::activeWindow());
    // Nobody else deletes the box: with no active window it has no parent, and this attribute is
    // then its only cleanup.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(objectName);
    box->setIcon(icon);
    box->setWindowTitle(QStringLiteral("Mise à jour"));
    box->setText(text);
    box->setInformativeText(informativeText);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    box->setDefaultButton(ok);
    // Shows the box and returns at once, unlike exec(), which would run a nested event loop while
    // a check is still finishing.
    box->open();
    return box;
}
} // namespace

bool openHttpUrlInBrowser(const QUrl& url)
{
    if (!isHttp(url)) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

UpdateAvailableDialog::UpdateAvailableDialog(const AppcastItem& item, const QString& currentVersion,
                                             const QUrl& downloadUrl, QWidget* parent)
    : QDialog(parent)
    , m_version(item.comparableVersion())
    , m_downloadUrl(isHttp(downloadUrl) ? downloadUrl : QUrl())
{
    setObjectName(QStringLiteral("updateAvailableDialog"));
    setWindowTitle(QStringLiteral("Mise à jour disponible"));

    auto* layout = new QVBoxLayout(this);

    auto* heading =
        new QLabel(QStringLiteral("Une nouvelle version d'Orvanta est disponible !"), this);
    heading->setObjectName(QStringLiteral("headingLabel"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    auto* versions =
        new QLabel(QStringLiteral("Orvanta %1 est disponible. Vous utilisez la version %2.")
                       .arg(m_version, currentVersion),
                   this);
    versions->setObjectName(QStringLiteral("versionLabel"));
    // The version comes from the feed; as plain text, any markup in it is displayed literally
    // instead of being rendered.
    versions->setTextFormat(Qt::PlainText);
    versions->setWordWrap(true);
    layout->addWidget(versions);

    if (!item.releaseNotes.isEmpty()) {
        auto* notesTitle = new QLabel(QStringLiteral("Notes de version :"), this);
        layout->addWidget(notesTitle);
        auto* notes = new QTextBrowser(this);
        notes->setObjectName(QStringLiteral("releaseNotes"));
        // Links in the notes open in the browser (http(s) only), never inside this window.
        notes->setOpenLinks(false);
        notes->setOpenExternalLinks(false);
        connect(notes, &QTextBrowser::anchorClicked, this,
                [](const QUrl& link) { openHttpUrlInBrowser(link); });
        // The feed's description may be HTML or text. Plain text goes through setPlainText()
        // because HTML layout would collapse its line breaks.
        if (Qt::mightBeRichText(item.releaseNotes)) {
            notes->setHtml(item.releaseNotes);
        } else {
            notes->setPlainText(item.releaseNotes);
        }
        notes->setMinimumSize(420, 180);
        layout->addWidget(notes);
    }

    const QUrl notesLink(item.releaseNotesLink);
    if (isHttp(notesLink)) {
        // The address is percent-encoded and then escaped for the attribute, so "?a=1&b=2" is
        // written as "?a=1&amp;b=2" and a quote cannot end the href early.
        auto* link = new QLabel(QStringLiteral("<a href=\"%1\">Voir les notes de version</a>")
                                    .arg(QString::fromUtf8(notesLink.toEncoded()).toHtmlEscaped()),
                                this);
        link->setObjectName(QStringLiteral("releaseNotesLink"));
        link->setTextFormat(Qt::RichText);
        link->setOpenExternalLinks(false);
        // Opens the captured, already tested address and ignores the text the label passes in.
        connect(link, &QLabel::linkActivated, this,
                [notesLink](const QString&) { openHttpUrlInBrowser(notesLink); });
        layout->addWidget(link);
    }

    auto* hint = new QLabel(this);
    hint->setObjectName(QStringLiteral("downloadHint"));
    hint->setWordWrap(true);
    // Matches the buttons below: without an address the user is told why only "Plus tard" is
    // offered.
    hint->setText(m_downloadUrl.isEmpty()
                      ? QStringLiteral("Aucune adresse de téléchargement n'est disponible pour "
                                       "cette version.")
                      : QStringLiteral("Le téléchargement s'ouvrira dans votre navigateur."));
    layout->addWidget(hint);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* later =
        buttons->addButton(QStringLiteral("Plus tard"), QDialogButtonBox::RejectRole);
    later->setObjectName(QStringLiteral("laterButton"));
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    if (!m_downloadUrl.isEmpty()) {
        QPushButton* downloadButton =
            buttons->addButton(QStringLiteral("Télécharger"), QDialogButtonBox::AcceptRole);
        downloadButton->setObjectName(QStringLiteral("downloadButton"));
        downloadButton->setDefault(true);
        // Connected to the button itself, as the button box's accepted signal is not connected;
        // download() therefore has to accept the dialog.
        connect(downloadButton, &QPushButton::clicked, this, &UpdateAvailableDialog::download);
    }
    layout->addWidget(buttons);
}

void UpdateAvailableDialog::download()
{
    openHttpUrlInBrowser(m_downloadUrl);
    // Accepting closes the dialog, which also deletes it when openUpdateAvailable() made it, so no
    // member may be used after this line.
    accept();
}

namespace UpdateWindows {

UpdateAvailableDialog* openUpdateAvailable(const AppcastItem& item, const QString& currentVersion,
                                           const QUrl& downloadUrl)
{
    auto* dialog =
        new UpdateAvailableDialog(item, currentVersion, downloadUrl, QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Returns immediately, leaving the caller with a pointer that is valid until the user closes
    // the window.
    dialog->open();
    return dialog;
}

QMessageBox* openNoUpdate(const QString& currentVersion)
{
    return openMessage(
        QMessageBox::Information, QStringLiteral("noUpdateDialog"),
        QStringLiteral("Vous êtes à jour."),
        QStringLiteral("Vous utilisez la dernière version (%1).").arg(currentVersion));
}

QMessageBox* openCheckFailed(const QString& reason)
{
    // Shows the reason as the smaller text under a fixed heading; the technical detail is not
    // passed to this window.
    return openMessage(QMessageBox::Warning, QStringLiteral("updateErrorDialog"),
                       QStringLiteral("Impossible de vérifier les mises à jour."), reason);
}

} // namespace UpdateWindows

} // namespace orvanta
