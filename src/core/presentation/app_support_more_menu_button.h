#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QMenu>
class QToolButton;

namespace orvanta {

enum class AppSupportMoreMenuAction {
    openLogsFolder,
    openLatestLog,
    checkUpdates,
    logout,
};

// "AppSupportMoreMenuAction." followed by the value's name.
QString toString(AppSupportMoreMenuAction action);

// The support menu of the pages without the home frame: a "more" button (tooltip "Menu")
// followed by a 6 px gap, whose pop-up menu opens the log folder or the latest log, checks for
// updates in the foreground, or signs out.
class AppSupportMoreMenuButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTrailingGapPx = 6;
    static constexpr int kEntryHeightPx = 48;
    static constexpr int kOpenLatestLogFailureMs = 4000;

    explicit AppSupportMoreMenuButton(QWidget* parent);

    QToolButton* button() const { return m_button; }
    // The pop-up menu while it is open, else null.
    QMenu* menu() const { return m_menu; }

    // Runs one entry with the button (or any widget of the page) as context; completes when the
    // action is done. After a confirmed sign-out, while context is still shown, the root
    // navigator shows the login page alone.
    static QCoro::Task<> runAppSupportMoreMenuAction(QWidget* context,
                                                     AppSupportMoreMenuAction action);

Q_SIGNALS:
    void menuOpened(QMenu* menu);

private:
    void openMenu();

    QToolButton* m_button = nullptr;
    QPointer<QMenu> m_menu;
};

} // namespace orvanta
