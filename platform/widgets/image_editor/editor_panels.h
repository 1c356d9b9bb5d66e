#pragma once

#include "platform/widgets/image_editor/image_editor_config.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QSlider;
class QToolButton;

namespace orvanta {

class ImageEditorView;

// The text tool's own row under the picture: back, the text input, its alignment and size.
class EditorTextPanel : public QWidget {
    Q_OBJECT
public:
    explicit EditorTextPanel(ImageEditorView* view);

    QPlainTextEdit* input() const { return m_input; }
    QToolButton* backButton() const { return m_back; }
    QToolButton* alignButton() const { return m_align; }
    QSlider* fontSizeSlider() const { return m_fontSize; }
    // Shows the view's current text settings.
    void refresh();

private:
    ImageEditorView* m_view = nullptr;
    QToolButton* m_back = nullptr;
    QPlainTextEdit* m_input = nullptr;
    QToolButton* m_align = nullptr;
    QSlider* m_fontSize = nullptr;
};

// The paint tool's line-width sheet: a panel over the bottom of the picture with the stroke
// width, the opacity and the fill of shapes.
class EditorLineWidthSheet : public QWidget {
    Q_OBJECT
public:
    explicit EditorLineWidthSheet(ImageEditorView* view);

    QSlider* widthSlider() const { return m_width; }
    QSlider* opacitySlider() const { return m_opacity; }
    QCheckBox* fillBox() const { return m_fill; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ImageEditorView* m_view = nullptr;
    QSlider* m_width = nullptr;
    QSlider* m_opacity = nullptr;
    QCheckBox* m_fill = nullptr;
};

// The layer over the whole editor while it works: dims what is below, turns a ring and shows
// a text; it takes every pointer event.
class EditorWaitingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit EditorWaitingOverlay(QWidget* parent);

    void setText(const QString& text);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_text;
    QTimer* m_spin = nullptr;
    int m_angle = 0;
};

} // namespace orvanta
