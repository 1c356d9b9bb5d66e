#pragma once

#include "platform/widgets/scrim_dialog.h"

#include <QColor>
#include <QPoint>
#include <QString>

#include <exception>

class QScrollArea;

namespace orvanta {

// A sheet that rises from the bottom of the window over a scrim: a drag handle, then its content
// in a scroll area. Dragging the handle down or clicking outside closes it; it has no time-out.
class TestBottomSheet : public ScrimDialog {
    Q_OBJECT
public:
    static constexpr int kCloseDragPx = 48;

    TestBottomSheet(QWidget* host, const QColor& background);

    // Puts content (reparented to the sheet) in the scroll area.
    void setContent(QWidget* content);
    QWidget* content() const;
    QWidget* handle() const { return m_handle; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* m_scroll = nullptr;
    QWidget* m_handle = nullptr;
    QPoint m_dragStart;
    bool m_dragging = false;
};

// How the developer test pages report what an operation gave: each opens a sheet over the
// window of context and returns at once, without waiting for it to close. A second sheet opens
// on top of the first. A context that is gone shows nothing.
class TestUserstory {
public:
    static inline const QString kErrorSheetName = QStringLiteral("TestErrorSheet");
    static inline const QString kInfoSheetName = QStringLiteral("TestInfoSheet");

    // The French message of the error, also written to the debug console, white on red.
    static void showError(QWidget* context, std::exception_ptr error);
    // The content (a widget without parent, taken over by the sheet) on the page background.
    static void showInfo(QWidget* context, QWidget* content);
    // A plain text as the content of showInfo, selectable.
    static void showInfoText(QWidget* context, const QString& text);

    // Opens a scrim dialog (or sheet) of a test page and returns at once; it is deleted once
    // it closes.
    static void openWithoutWaiting(QDialog* dialog);
};

} // namespace orvanta
