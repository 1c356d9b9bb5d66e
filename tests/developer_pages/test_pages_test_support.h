/*
 * Helpers for tests of the developer pages: they find the sheets and prompts open over a window,
 * read their contents and close them. They search the live widget tree on each call and keep no
 * state, so the pointers they return last only as long as the widgets do.
 */
#pragma once

#include "src/developer_pages/test_bottom_sheet.h"
#include "src/developer_pages/test_list_row.h"
#include "src/developer_pages/test_page_column.h"
#include "src/developer_pages/test_prompt_alert_dialog_widget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace orvanta::testing {

// The open sheets over a window, the earliest first.
inline QList<TestBottomSheet*> openSheets(QWidget* window)
{
    QList<TestBottomSheet*> sheets;
    // Looks at direct children only, and skips sheets that exist but are hidden.
    for (QObject* child : window->children()) {
        auto* sheet = qobject_cast<TestBottomSheet*>(child);
        if (sheet && sheet->isVisible()) {
            sheets.append(sheet);
        }
    }
    return sheets;
}

// Every text of a sheet's content, from the top.
inline QStringList sheetTexts(const TestBottomSheet* sheet)
{
    QStringList texts;
    if (!sheet || !sheet->content()) {
        return texts;
    }
    // findChildren() does not include the object it is called on, so content that is itself a
    // label has to be read separately.
    if (auto* label = qobject_cast<QLabel*>(sheet->content())) {
        texts.append(label->text());
    }
    for (QLabel* label : sheet->content()->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts.append(label->text());
        }
    }
    return texts;
}

// The rows of a sheet, from the top.
inline QList<TestListRow*> sheetRows(const TestBottomSheet* sheet)
{
    QList<TestListRow*> rows;
    if (sheet && sheet->content()) {
        // As with the labels, a row that is itself the content would be missed by findChildren().
        if (auto* row = qobject_cast<TestListRow*>(sheet->content())) {
            rows.append(row);
        }
        rows += sheet->content()->findChildren<TestListRow*>();
    }
    return rows;
}

// Searches at any depth and returns the first visible prompt, or null if there is none.
inline TestPromptAlertDialogWidget* openPrompt(QWidget* window)
{
    for (auto* dialog : window->findChildren<TestPromptAlertDialogWidget*>()) {
        if (dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

inline void closeSheets(QWidget* window)
{
    // openSheets() returns a separate list, so a sheet leaving the window during dismiss() does
    // not disturb the loop.
    for (TestBottomSheet* sheet : openSheets(window)) {
        sheet->dismiss();
    }
    // Lets events queued by the dismissals run before the caller looks at the window again.
    QTest::qWait(0);
}

} // namespace orvanta::testing
