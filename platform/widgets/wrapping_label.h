#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace orvanta {

// The height of a plain text laid out in lines of at most widthPx, broken between words and,
// for a word longer than a line, inside it.
int wrappedTextHeightPx(const QString& text, const QFont& font, int widthPx);
// Draws the text laid out as above, each line aligned within rect.
void drawWrappedText(QPainter& painter, const QRect& rect, const QString& text,
                     Qt::Alignment alignment);

// Plain text (never read as markup) over as many lines as it needs, broken between words and,
// for a word longer than the width, inside it, so that a long name never widens its parent.
class WrappingLabel : public QWidget {
    Q_OBJECT
public:
    WrappingLabel(const QString& text, QWidget* parent);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setAlignment(Qt::Alignment alignment);
    void setTextColor(const QColor& color);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int widthPx) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Asks the layout for the height the text needs at the current width.
    void claimHeight();

    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
};

// Plain text in the largest font size (down to a floor) whose wrapped lines fit the widget,
// centred.
class FittedText : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinPixelSize = 8;
    static constexpr int kMaxPixelSize = 400;

    FittedText(const QString& text, QWidget* parent);

    const QString& text() const { return m_text; }
    // The pixel size the text is drawn in at the current size.
    int fittedPixelSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont fontOfSize(int pixelSize) const;

    QString m_text;
};

} // namespace orvanta
