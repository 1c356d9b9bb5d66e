#pragma once

#include "src/developer_pages/test_bottom_sheet.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>

class QDialog;
class QWidget;

namespace orvanta {

// How every developer test page reports and asks: an error sheet, an information sheet and a
// one-line prompt. The sheets open at once and stay until the user closes them.
class TestUserstory {
public:
    using ContentBuilder = TestBottomSheet::ContentBuilder;

    // The object names of the two kinds of sheet.
    static inline const QString kErrorSheetName = QStringLiteral("TestErrorSheet");
    static inline const QString kInfoSheetName = QStringLiteral("TestInfoSheet");

    // The French text of the error (as every screen words it), written to the debug console
    // and shown in white on a red sheet.
    static TestBottomSheet* showError(QWidget* context, std::exception_ptr error);
    // The content on a sheet of the theme's background.
    static TestBottomSheet* showInfo(QWidget* context, const ContentBuilder& content);
    // A plain text on an information sheet.
    static TestBottomSheet* showInfoText(QWidget* context, const QString& text);
    // Asks with the prompt dialog; answers its text once it closes, or nothing when it was
    // cancelled.
    QCoro::Task<std::optional<QString>> showPromptDialog(QWidget* context, QString title);

    // What one button's work came to: the content to show (none: nothing is shown) or the
    // failure.
    struct Outcome {
        ContentBuilder content;
        std::exception_ptr failure;
    };
    // Shows the outcome over the page, unless the page has gone in the meantime.
    static void present(const QPointer<QWidget>& page, const Outcome& outcome);

    // Opens a scrim dialog of a test page and returns at once; it is deleted once it closes.
    static void openWithoutWaiting(QDialog* dialog);

    // A plain text as content.
    static ContentBuilder text(const QString& text);
    // The parts one under the other.
    static ContentBuilder column(QList<ContentBuilder> parts);
};

} // namespace orvanta
