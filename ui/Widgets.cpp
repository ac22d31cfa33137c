/*
 * Implements the custom controls: painted shapes, button, gauge and radio buttons, clickable
 * labels, and the two input boxes. The painted controls replace paintEvent entirely, so their look
 * comes from their own state and palette and not from the platform style. The input boxes instead
 * let Qt do the work and step in around its key and focus handling. User actions leave as signals,
 * so no control here knows the window that holds it.
 */
#include "Widgets.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QUrl>

#include "Pictures.h"
#include "Style.h"

namespace quillow::ui {

// ---------------------------------------------------------------- shapes

ShapeWidget::ShapeWidget(Kind kind, const QColor& color, int penWidth, QWidget* parent)
    : QWidget(parent), kind_(kind), color_(color), penWidth_(penWidth)
{
    // Clicks pass through the decoration to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (kind_ == Kind::FilledRectangle) {
        p.fillRect(rect(), color_);
        return;
    }
    // The pen is centred on an ellipse inset by half its width, so the
    // outline just touches the edges of the area.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color_, penWidth_));
    p.setBrush(Qt::NoBrush);
    const qreal inset = penWidth_ / 2.0;
    // With a pen of 4 the inset is 2: in an area 100 wide the ellipse runs from 2 to 98 and its
    // stroke from 0 to 100.
    p.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

BevelLine::BevelLine(Edge edge, QWidget* parent) : QWidget(parent), edge_(edge)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BevelLine::paintEvent(QPaintEvent*)
{
    // Lowered etching: a shadow line with a highlight line beside it.
    QPainter p(this);
    const QColor shadow(160, 160, 160);
    const QColor light(255, 255, 255);
    if (edge_ == Edge::Left) {
        p.fillRect(0, 0, 1, height(), shadow);
        p.fillRect(1, 0, 1, height(), light);
    } else {
        // For the bottom edge the last two rows are used: at height 20, shadow in row 18 and
        // highlight in row 19.
        p.fillRect(0, height() - 2, width(), 1, shadow);
        p.fillRect(0, height() - 1, width(), 1, light);
    }
}

TiledBackground::TiledBackground(const QPixmap& picture, QWidget* parent)
    : QWidget(parent), picture_(picture)
{
    // Qt no longer clears the area before painting, so paintEvent has to cover every pixel it is
    // asked for; the tiling does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TiledBackground::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // The offset ties the pattern to the widget's corner and not to the repainted part. With a 750
    // wide picture, a repaint starting at x 800 begins at picture column 50; without the offset,
    // partial repaints would leave seams.
    p.drawTiledPixmap(event->rect(), picture_, event->rect().topLeft());
}

// ---------------------------------------------------------------- flat button

FlatButton::FlatButton(const QString& text, const QColor& face, QWidget* parent)
    : QAbstractButton(parent), face_(face)
{
    setText(text);
    setFocusPolicy(Qt::ClickFocus);
}

QSize FlatButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 16, fontMetrics().height() + 12};
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), face_);
    p.setPen(kWindowWhite);
    // drawRect with a 1 wide pen covers one pixel more than the rectangle's size, hence the -1 to
    // keep the right and bottom lines inside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QColor textColor = palette().color(QPalette::WindowText);
    if (!isEnabled()) {
        // Disabled: the caption fades into the face.
        textColor = QColor(190, 225, 250);
    }
    p.setPen(textColor);
    p.setFont(font());
    // While pressed, the caption moves one pixel right and down; face and border stay.
    const QRect textRect = isDown() ? rect().translated(1, 1) : rect();
    p.drawText(textRect, Qt::AlignCenter, text());
}

void FlatButton::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);  // no Space, no Enter: mouse only
}

void FlatButton::keyReleaseEvent(QKeyEvent* event)
{
    // Goes past QAbstractButton like the press above, because that class clicks on the release of
    // Space.
    QWidget::keyReleaseEvent(event);
}

// ---------------------------------------------------------------- gauge

FlatGauge::FlatGauge(QWidget* parent) : QWidget(parent) {}

void FlatGauge::setValue(int value)
{
    // Values outside the range are pulled in: -5 becomes 0 and 130 becomes 100. The paint code
    // relies on this to keep the bar within the frame.
    const int clamped = value < 0 ? 0 : (value > 100 ? 100 : value);
    if (clamped == value_) {
        return;
    }
    value_ = clamped;
    // Paints before returning. update() would wait for the event loop, and the gauge would stand
    // still during work that blocks it.
    repaint();
}

QString FlatGauge::text() const
{
    return QString::number(value_) + QStringLiteral(" %");
}

void FlatGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor background = kWindowWhite;
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    p.fillRect(rect(), background);
    p.setPen(kGaugeBorder);
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    // Multiplying first keeps the precision: 198 pixels at 33 give 6534 / 100 = 65, while 33 / 100
    // would already be 0.
    const int barWidth = inner.width() * value_ / 100;
    const QRect bar(inner.left(), inner.top(), barWidth, inner.height());
    p.fillRect(bar, kGaugeBar);

    p.setFont(font());
    const QString label = text();
    // Over the bar the text takes the background colour, elsewhere the bar colour.
    p.setClipRect(bar);
    p.setPen(background);
    p.drawText(inner, Qt::AlignCenter, label);
    // QRect's right() is the last pixel inside, so + 1 starts just past the bar: a bar of 65 from
    // x 1 ends at 65 and the rest is 66 to 198. At value 0 the rest is the whole inner area. Both
    // passes centre the text in the same rectangle, so the two halves fit together.
    p.setClipRect(QRect(bar.right() + 1, inner.top(), inner.width() - barWidth, inner.height()));
    p.setPen(kGaugeBar);
    p.drawText(inner, Qt::AlignCenter, label);
}

// ---------------------------------------------------------------- radio buttons

namespace {

constexpr int kMarkSize = 13;

// Only the selected button of an exclusive pair is reached with Tab.
void FollowTabStopRule(QRadioButton* button)
{
    auto apply = [button](bool checked) {
        button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    };
    // toggled reports changes only, so the starting state has to be applied by hand. An unchecked
    // button can still take the focus by mouse.
    apply(button->isChecked());
    QObject::connect(button, &QAbstractButton::toggled, button, apply);
}

void PaintMark(QPainter& p, const QRect& mark, bool checked, bool enabled)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(enabled ? QColor(255, 255, 255) : QColor(230, 230, 230));
    p.drawEllipse(QRectF(mark).adjusted(0.5, 0.5, -0.5, -0.5));
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 20, 20));
        // Inset by 3.5 on each side, the dot in a 13 pixel mark is 6 across.
        p.drawEllipse(QRectF(mark).adjusted(3.5, 3.5, -3.5, -3.5));
    }
}

void PaintFocus(QPainter& p, const QRect& r)
{
    // PaintMark leaves antialiasing on in the same painter, and it would blur the one-pixel dots.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255), 1, Qt::DotLine));
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace

CaptionlessRadio::CaptionlessRadio(QWidget* parent) : QRadioButton(parent)
{
    FollowTabStopRule(this);
}

void CaptionlessRadio::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The 2 pixels on the left leave room for the focus frame, which is wider than the mark by 2
    // on each side. At height 17 the mark starts at y 2 and the frame at 0.
    const QRect mark(2, (height() - kMarkSize) / 2, kMarkSize, kMarkSize);
    PaintMark(p, mark, isChecked(), isEnabled());
    if (hasFocus()) {
        PaintFocus(p, mark.adjusted(-2, -2, 2, 2));
    }
}

bool CaptionlessRadio::hitButton(const QPoint& pos) const
{
    // The whole widget reacts, not just the part where the platform style would place its
    // indicator.
    return rect().contains(pos);
}

CaptionRadio::CaptionRadio(const QString& text, QWidget* parent) : QRadioButton(text, parent)
{
    FollowTabStopRule(this);
}

void CaptionRadio::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect mark(2, (height() - kMarkSize) / 2, kMarkSize, kMarkSize);
    PaintMark(p, mark, isChecked(), isEnabled());
    // The mark ends at x 14, so the text starts at 16 and its width, reduced by the same 16, ends
    // at the right edge.
    const QRect textRect(mark.right() + 2, 0, width() - mark.right() - 2, height());
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        // Measured from the drawn caption, so the frame hugs the text and not the full width of
        // the control.
        const QRect used = p.boundingRect(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
        PaintFocus(p, used.adjusted(-1, 0, 1, 0));
    }
}

bool CaptionRadio::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

// ---------------------------------------------------------------- labels

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the left button pressed here and released inside; dragging off the label
    // before letting go cancels it.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    // Emitted last, when pressed_ is reset and QLabel has finished with the event, so slots find
    // the label at rest.
    if (click) {
        emit clicked();
    }
}

LinkLabel::LinkLabel(const QString& text, const QString& link, QWidget* parent)
    : QLabel(text, parent), link_(link)
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        return;
    }
    // A failure to open the link is not reported; the colour then stays.
    if (QDesktopServices::openUrl(QUrl(link_)) && !visited_) {
        // openUrl stands first in the condition, so later clicks open the link again; just the
        // recolouring happens once.
        visited_ = true;
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, kVisitedLink);
        setPalette(pal);
    }
}

// ---------------------------------------------------------------- folder box

FolderEdit::FolderEdit(QWidget* parent) : QLineEdit(parent)
{
    auto* browse = addAction(QIcon(QPixmap::fromImage(FolderGlyphImage())),
                             QLineEdit::TrailingPosition);
    browse->setText(QStringLiteral("Обзор..."));
    connect(browse, &QAction::triggered, this, &FolderEdit::buttonClicked);
    // Hints are off in this window: the button's tool tip is never shown.
    for (QToolButton* button : findChildren<QToolButton*>()) {
        // Qt makes the tool button when the action is added, so this search has to come after
        // addAction.
        button->installEventFilter(this);
    }
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    // Ctrl+O works just while this box has the focus, and ends in the same signal as the button.
    shortcut->setContext(Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, &FolderEdit::buttonClicked);
}

void FolderEdit::focusInEvent(QFocusEvent* event)
{
    // Qt selects everything when the box is entered with Tab; keep the text as it is.
    QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
    // A mouse click goes through unchanged. Other reasons are swapped for a neutral one, for which
    // QLineEdit does not select all.
    QLineEdit::focusInEvent(event->reason() == Qt::MouseFocusReason ? event : &plain);
}

void FolderEdit::focusOutEvent(QFocusEvent* event)
{
    // Qt drops the selection when the box loses the focus; keep it visible.
    const int start = selectionStart();
    const int length = selectionLength();
    const int cursor = cursorPosition();
    QLineEdit::focusOutEvent(event);
    if (start >= 0 && length > 0) {
        // A cursor at the start means the selection was made backwards. Start 3, length 4, cursor
        // 3 becomes setSelection(7, -4), which puts the cursor back at 3 so that Shift and arrow
        // keys go on from the right end.
        if (cursor == start) {
            setSelection(start + length, -length);
        } else {
            setSelection(start, length);
        }
    }
}

bool FolderEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        return true;
    }
    return QLineEdit::eventFilter(watched, event);
}

// ---------------------------------------------------------------- extension box

ExtComboBox::ExtComboBox(QWidget* parent) : QComboBox(parent)
{
    // Must come first: lineEdit() is null until the box is editable.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);  // completion of our own, below
    setDuplicatesEnabled(true);
    // The limit is on what the user types or pastes, not on the items: a
    // stored item may be longer and is still shown whole when selected.
    lineEdit()->installEventFilter(this);
    // textEdited follows user edits and not setText, so the shortening below does not trigger
    // itself, and selecting a long item is left alone.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.size() > kMaxLength) {
            QApplication::beep();
            lineEdit()->setText(text.left(kMaxLength));
        }
    });
}

bool ExtComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != lineEdit() || event->type() != QEvent::KeyPress) {
        return QComboBox::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Backspace, arrows and shortcuts go to Qt without completion; otherwise deleting the
    // completed tail would bring it straight back.
    if (!printable) {
        return QComboBox::eventFilter(watched, event);
    }
    QLineEdit* edit = lineEdit();
    // At the limit a character is still accepted over a selection, because it replaces text.
    if (edit->text().size() >= kMaxLength && !edit->hasSelectedText()) {
        QApplication::beep();
        return true;
    }
    // Insert the character (over the highlighted part), then complete.
    edit->insert(typed);
    Complete();
    // The character is already in the text; passing the event on would insert it twice.
    return true;
}

void ExtComboBox::Complete()
{
    QLineEdit* edit = lineEdit();
    const QString typed = edit->text();
    // Completion applies just to typing at the end; in the middle it would overwrite what follows
    // the cursor.
    if (typed.isEmpty() || edit->cursorPosition() != typed.size()) {
        return;
    }
    for (int i = 0; i < count(); ++i) {
        const QString item = itemText(i);
        if (item.startsWith(typed, Qt::CaseInsensitive)) {
            setCurrentIndex(i);
            edit->setText(item);
            // The negative length selects backwards from the end and leaves the cursor behind the
            // typed part. With "m" typed and an item "mp3", start 3 and length -2 highlight "p3"
            // with the cursor at 1, so a following "p" replaces the highlight and completes again.
            // The first match in list order wins, and its letter case replaces the typed one.
            edit->setSelection(static_cast<int>(item.size()),
                               static_cast<int>(typed.size() - item.size()));
            return;
        }
    }
}

void ExtComboBox::focusOutEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    QComboBox::focusOutEvent(event);
    // Only a move to another control counts: not the drop-down opening, not
    // another window becoming active.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) {
        return;
    }
    const QString text = currentText();
    if (text.isEmpty()) {
        return;
    }
    const int found = findText(text, Qt::MatchFixedString);  // letter case ignored
    if (found >= 0) {
        setCurrentIndex(found);
        // The list's spelling wins: "MP3" typed with "mp3" in the list ends as "mp3".
        setEditText(itemText(found));
    } else {
        // The box neither adds the text nor clears it; the receiver of the signal decides.
        emit notInList(text);
    }
}

}  // namespace quillow::ui
