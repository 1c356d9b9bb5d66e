#pragma once

#include <QString>
#include <QTextEdit>

namespace orvanta {

// Plain text (never read as markup) that the user can select and copy, over as many lines as it
// needs: broken between words and, for a word longer than a line (a file name, a path), inside
// it, so that every character shows. As tall as its lines at its width; it scrolls only when its
// holder cannot give it that height.
class SelectableWrappingText : public QTextEdit {
    Q_OBJECT
public:
    SelectableWrappingText(const QString& text, QWidget* parent);

    QString text() const { return toPlainText(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int widthPx) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace orvanta
