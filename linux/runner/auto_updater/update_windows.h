#pragma once

#include "linux/runner/auto_updater/appcast.h"

#include <QDialog>
#include <QString>
#include <QUrl>

class QMessageBox;
class QWidget;

namespace orvanta {

// Opens an address in the browser, only when it is http(s). Answers whether it was handed on.
bool openHttpUrlInBrowser(const QUrl& url);

// The window of a found update: its version, its notes and a button that opens the download
// address in the browser. Nothing is downloaded or run by the application itself.
class UpdateAvailableDialog : public QDialog {
    Q_OBJECT
public:
    UpdateAvailableDialog(const AppcastItem& item, const QString& currentVersion,
                          const QUrl& downloadUrl, QWidget* parent = nullptr);

    const QString& version() const { return m_version; }
    const QUrl& downloadUrl() const { return m_downloadUrl; }

private:
    void download();

    QString m_version;
    QUrl m_downloadUrl;
};

// The update framework's windows. Each is opened with open() (never exec()), deletes itself
// when closed and is parented to the active window when there is one.
namespace UpdateWindows {
UpdateAvailableDialog* openUpdateAvailable(const AppcastItem& item, const QString& currentVersion,
                                           const QUrl& downloadUrl);
QMessageBox* openNoUpdate(const QString& currentVersion);
QMessageBox* openCheckFailed(const QString& reason);
} // namespace UpdateWindows

} // namespace orvanta
