#pragma once
// Small controls of our own where Qt has no equal: flat button, flat gauge,
// caption-less radio button, clickable label, link label, folder box,
// extension box, tiled background, shapes and etched lines.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QWidget>

#include "frontend/ExtensionList.h"

namespace quillow::ui {

// Filled rectangle or ellipse outline; purely decorative.
class ShapeWidget : public QWidget {
public:
    enum class Kind { FilledRectangle, EllipseOutline };
    ShapeWidget(Kind kind, const QColor& color, int penWidth, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    QColor color_;
    int penWidth_;
};

// Etched line along the left or the bottom edge of its area.
class EtchedLine : public QWidget {
public:
    enum class Edge { Left, Bottom };
    EtchedLine(Edge edge, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Edge edge_;
};

// A picture repeated over the whole area.
class TiledBackground : public QWidget {
public:
    TiledBackground(const QPixmap& picture, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

// Push button with a flat face and a white border. A tab stop; Space (and
// Enter, unless told otherwise) press it while it has the focus, which it
// shows with a dotted frame.
class FlatButton : public QAbstractButton {
    Q_OBJECT
public:
    FlatButton(const QString& text, const QColor& face, QWidget* parent);
    QSize sizeHint() const override;
    // Whether Enter presses it (Space always does).
    void setPressedByEnter(bool pressed) { pressedByEnter_ = pressed; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor face_;
    bool pressedByEnter_ = true;
};

// Gauge 0..100: a bar from the left and the centred "N %" text, drawn in the
// background colour over the bar and in the bar colour elsewhere.
class FlatGauge : public QWidget {
    Q_OBJECT
public:
    explicit FlatGauge(QWidget* parent);
    int value() const { return value_; }
    // Clamped to 0..100; a change is painted with the window's next paint
    // (during a run, when the run's view paints the counter).
    void setValue(int value);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int value_ = 0;
};

// Radio button that draws only its round mark. Only the selected button of
// a group is a tab stop; the arrow keys select the other one and move there.
class CaptionlessRadio : public QRadioButton {
    Q_OBJECT
public:
    explicit CaptionlessRadio(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// Radio button with a bold caption that keeps the same keyboard rules.
class CaptionRadio : public QRadioButton {
    Q_OBJECT
public:
    CaptionRadio(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// Check box drawn like the radio buttons: a square mark and a caption.
class CaptionCheckBox : public QCheckBox {
    Q_OBJECT
public:
    CaptionCheckBox(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// Label that reports a left click.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// Underlined link; a click hands the link to the desktop and, when that
// succeeded, the label turns purple for the rest of the program's life.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, const QString& link, QWidget* parent);
    QString link() const { return link_; }
    bool visited() const { return visited_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString link_;
    bool visited_ = false;
};

// The folder box's browse button: the folder glyph, a tab stop of its own
// (Space or Enter press it), a dotted frame while it has the focus.
class BrowseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit BrowseButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Edit box with a browse button at its right end and Ctrl+O. Entering the
// box does not select its text, and the selection stays when it loses the focus.
class FolderEdit : public QLineEdit {
    Q_OBJECT
public:
    // `browseText` names the button for assistive tools (no tool tip: hints
    // are off in this window).
    FolderEdit(const QString& browseText, QWidget* parent);
    BrowseButton* browseButton() const { return browse_; }

signals:
    void buttonClicked();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    BrowseButton* browse_;
};

// Editable drop-down list: the items, then the fixed entry for every audio
// file; completion by the first entry that begins with the typed text, at
// most sixteen typed or pasted characters (a beep refuses more); when the
// focus moves to another control, a text that equals an entry apart from
// letter case selects it and any other text joins the list.
class ExtensionBox : public QComboBox {
    Q_OBJECT
public:
    explicit ExtensionBox(QWidget* parent);

    // The list behind the items. After changing it other than by leaving
    // the box, showItems() puts its items into the box.
    frontend::ExtensionList& list() { return list_; }
    void showItems();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusMoved(QWidget* from, QWidget* to);
    void complete();

    frontend::ExtensionList list_;
};

}  // namespace quillow::ui
