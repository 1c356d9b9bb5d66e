#pragma once

#include "src/features/gateway/domain/entities/gateway_entities.h"

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace orvanta {

class CircularProgressIndicator;
class GatewayLogFilesSaver;

// A text button with an icon that, while its work runs, is disabled and shows a small
// progress ring in place of the icon.
class ConnectivityActionButton : public QPushButton {
    Q_OBJECT
public:
    ConnectivityActionButton(const QString& iconName, const QString& text, QWidget* parent);

    void setRunning(bool running);
    bool isRunning() const { return m_running; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QIcon m_icon;
    CircularProgressIndicator* m_progress = nullptr;
    bool m_running = false;
};

// One action button with the failure of its last run under it, in red and selectable. A press
// while the action runs does nothing.
class ConnectivitySingleActionView : public QWidget {
    Q_OBJECT
public:
    ConnectivitySingleActionView(const QString& iconName, const QString& text, QWidget* parent);

    ConnectivityActionButton* button() const { return m_button; }
    std::optional<QString> errorText() const;

Q_SIGNALS:
    void finished();

protected:
    virtual QCoro::Task<> run() = 0;
    void setErrorText(std::optional<QString> text);

private:
    ConnectivityActionButton* m_button = nullptr;
    QLabel* m_error = nullptr;
};

// "Rechercher à nouveau le serveur": finds the server again, checks it answers and takes its
// address; then a toast and the dialog closes.
class ConnectivityApiServerSearchServerWidget : public ConnectivitySingleActionView {
    Q_OBJECT
public:
    static inline const QString kButtonText = QStringLiteral("Rechercher à nouveau le serveur");
    static inline const QString kNotFoundText = QStringLiteral("Server IP could not be found");

    explicit ConnectivityApiServerSearchServerWidget(QWidget* parent);

protected:
    QCoro::Task<> run() override;
};

// "Se reconnecter": a new WebSocket connection attempt, then, 500 ms later, its state: a toast
// and the dialog closes when connected, the reason under the button otherwise.
class ConnectivityApiServerWebSocketReconnectWidget : public ConnectivitySingleActionView {
    Q_OBJECT
public:
    static inline const QString kButtonText = QStringLiteral("Se reconnecter");
    static constexpr int kSettleMs = 500;

    explicit ConnectivityApiServerWebSocketReconnectWidget(QWidget* parent);

protected:
    QCoro::Task<> run() override;
};

// The gateway's log files: "Dernier fichier de log" and "Tous les fichiers de log" save each
// file to the application's private temporary folder and open it with the desktop's default
// application. Both may run at once; failures show in a red box under them. All the files are
// saved beside the window, then opened one after another; the dialog tells where and how many
// were saved, and saving and opening end when the dialog closes.
class ConnectivityGatewayLogsWidget : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLatestText = QStringLiteral("Dernier fichier de log");
    static inline const QString kAllText = QStringLiteral("Tous les fichiers de log");
    static constexpr int kBetweenFilesMs = 500;
    // Files saved by one task beside the window, between two progress lines.
    static constexpr qsizetype kFilesPerBatch = 200;

    explicit ConnectivityGatewayLogsWidget(QWidget* parent);
    ~ConnectivityGatewayLogsWidget() override;

    ConnectivityActionButton* latestButton() const { return m_latestButton; }
    ConnectivityActionButton* allButton() const { return m_allButton; }
    std::optional<QString> errorText() const;
    // Where the log files of the last "Tous les fichiers de log" go and how many were saved.
    std::optional<QString> savedText() const;

    // Where the log files go: a folder only this user can read.
    static QString temporaryFolder();

Q_SIGNALS:
    void latestFinished();
    void allFinished();

private:
    QCoro::Task<> handleFetchLatestLog();
    QCoro::Task<> handleFetchAllLogs();
    // Opens a saved file; answers the error text when it could not.
    static std::optional<QString> openFile(const QString& path, const QString& fileName);
    // Opens a saved file and waits a moment for the opener's answer; answers the error text, with
    // the file's folder, when the opener could not start or found no program for it.
    static QCoro::Task<std::optional<QString>> openAndCheckFile(QString path, QString fileName);
    void setErrorText(std::optional<QString> text);
    void setSavedText(std::optional<QString> text);
    void stopSaving();

    ConnectivityActionButton* m_latestButton = nullptr;
    ConnectivityActionButton* m_allButton = nullptr;
    QLabel* m_saved = nullptr;
    QWidget* m_errorBox = nullptr;
    QLabel* m_error = nullptr;
    std::shared_ptr<GatewayLogFilesSaver> m_saver;
    bool m_closed = false;
};

} // namespace orvanta
