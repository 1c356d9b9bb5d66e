#pragma once

#include <QString>
#include <QWidget>

namespace orvanta {

// One line of plain text (never read as markup) that is cut with an ellipsis when it does not
// fit its width. The whole text is its tooltip while it is cut.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, QWidget* parent);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // The text as it is drawn at the current width.
    QString shownText() const;
    bool isElided() const { return shownText() != m_text; }

    void setAlignment(Qt::Alignment alignment);
    void setTextColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateToolTip();

    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace orvanta
