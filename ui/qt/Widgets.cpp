/*
 * Paints small Qt controls by hand and gives them their own keyboard, focus and click rules.
 * Painting reads the current state (down, checked, focused) at each paint, so a state change needs
 * nothing more than a repaint. The key handlers try a shared helper first, PressOnEnter() for push
 * buttons or MoveInGroup() for radio buttons, and pass the key to the Qt base class when the
 * helper declines it. In the extension box a typed character goes through eventFilter() to
 * complete(), and leaving the box goes through focusMoved(). Both ask list_ and use the index it
 * returns as a combo box index, so items and entries must keep the same order.
 */
#include "Widgets.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QButtonGroup>
#include <QUrl>

#include "CoreText.h"
#include "Pictures.h"
#include "Style.h"
#include "frontend/ExtensionList.h"
#include "frontend/Layout.h"
#include "frontend/WindowRules.h"

namespace quillow::ui {

// ---------------------------------------------------------------- shapes

ShapeWidget::ShapeWidget(Kind kind, const QColor& color, int penWidth, QWidget* parent)
    : QWidget(parent), kind_(kind), color_(color), penWidth_(penWidth) {
    // Clicks on the shape reach whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::paintEvent(QPaintEvent*) {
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
    // Divided by 2.0 to keep the half pixel: a pen of 3 gives an inset of 1.5, and the stroke then
    // covers 0 to 3 from the edge.
    const qreal inset = penWidth_ / 2.0;
    p.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

EtchedLine::EtchedLine(Edge edge, QWidget* parent) : QWidget(parent), edge_(edge) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EtchedLine::paintEvent(QPaintEvent*) {
    // Lowered etching: a shadow line with a highlight line beside it.
    QPainter p(this);
    const QColor shadow = toQColor(frontend::kEtchShadow);
    const QColor light = toQColor(frontend::kEtchLight);
    if (edge_ == Edge::Left) {
        p.fillRect(0, 0, 1, height(), shadow);
        p.fillRect(1, 0, 1, height(), light);
    } else {
        // The two lines take the last two rows: at a height of 10 the shadow is row 8 and the
        // highlight row 9.
        p.fillRect(0, height() - 2, width(), 1, shadow);
        p.fillRect(0, height() - 1, width(), 1, light);
    }
}

TiledBackground::TiledBackground(const QPixmap& picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {
    // Qt no longer erases the area before a paint, so paintEvent() has to cover every pixel it is
    // asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TiledBackground::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // The offset ties the tiles to the widget's origin instead of the repainted part. With a
    // picture 64 wide, a repaint from x 100 starts at picture column 36, so partial repaints join
    // without a seam.
    p.drawTiledPixmap(event->rect(), picture_, event->rect().topLeft());
}

// ---------------------------------------------------------------- flat button

namespace {

// The dotted frame of the control that has the keyboard focus.
void PaintFocus(QPainter& p, const QRect& r) {
    // Callers may have left antialiasing and a brush set, as PaintMark() does; the dots need sharp
    // pixels and the frame must not be filled.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255), 1, Qt::DotLine));
    // A one pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1 to
    // stay inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// Enter presses a focused button as Space does.
bool PressOnEnter(QAbstractButton* button, QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        // A held key clicks once. Its repeats are still accepted below and reported as handled, so
        // they do not travel on to the base class or the parent.
        if (!event->isAutoRepeat()) {
            button->click();
        }
        event->accept();
        return true;
    }
    return false;
}

}  // namespace

FlatButton::FlatButton(const QString& text, const QColor& face, QWidget* parent)
    : QAbstractButton(parent), face_(face) {
    // An & in the text also makes the letter after it the button's shortcut; paintEvent()
    // underlines that letter.
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
}

QSize FlatButton::sizeHint() const {
    // Leaves 8 pixels at each side of the caption and 6 above and below: a caption of 40 by 15
    // asks for 56 by 27.
    return {fontMetrics().horizontalAdvance(text()) + 16, fontMetrics().height() + 12};
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), face_);
    p.setPen(toQColor(frontend::kButtonBorder));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QColor textColor = palette().color(QPalette::WindowText);
    if (!isEnabled()) {
        // Disabled: the caption fades into the face.
        textColor = toQColor(frontend::kButtonDisabledText);
    }
    p.setPen(textColor);
    p.setFont(font());
    // While held down the caption moves one pixel right and down; the face and border stay where
    // they are.
    const QRect textRect = isDown() ? rect().translated(1, 1) : rect();
    p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        PaintFocus(p, rect().adjusted(3, 3, -3, -3));
    }
}

void FlatButton::keyPressEvent(QKeyEvent* event) {
    // The order of the test matters: with pressedByEnter_ off, PressOnEnter() is not called at all
    // and Enter goes to the base class like any other key.
    if (!pressedByEnter_ || !PressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);  // Space
    }
}

// ---------------------------------------------------------------- gauge

FlatGauge::FlatGauge(QWidget* parent) : QWidget(parent) {}

void FlatGauge::setValue(int value) {
    const int clamped = frontend::ClampPercent(value);
    // Compared after clamping, so repeated values beyond the range, such as 120 and then 130,
    // cause no second repaint.
    if (clamped == value_) {
        return;
    }
    value_ = clamped;
    update();
}

QString FlatGauge::text() const { return toQString(frontend::GaugeText(value_)); }

void FlatGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor background = toQColor(frontend::kGaugeBackground);
    const QColor barColor = toQColor(frontend::kGaugeBar);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    p.fillRect(rect(), background);
    p.setPen(toQColor(frontend::kGaugeBorder));
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    // Measured against the area inside the border, so a full bar ends at the border and does not
    // cover it.
    const int barWidth = frontend::GaugeBarWidth(inner.width(), value_);
    const QRect bar(inner.left(), inner.top(), barWidth, inner.height());
    p.fillRect(bar, barColor);

    p.setFont(font());
    const QString label = text();
    // Over the bar the text takes the background colour, elsewhere the bar colour.
    p.setClipRect(bar);
    // The label is drawn twice at the same place under two clips that meet without overlap, so a
    // letter on the bar's edge is split between the two colours.
    p.setPen(background);
    p.drawText(inner, Qt::AlignCenter, label);
    // QRect::right() is the last pixel inside, hence the + 1. With inner from 1 to 100 and a bar
    // of 40, the bar covers 1 to 40 and this clip 41 to 100. A bar of width 0 has right() one less
    // than its left, so the clip becomes the whole of inner.
    p.setClipRect(QRect(bar.right() + 1, inner.top(), inner.width() - barWidth, inner.height()));
    p.setPen(barColor);
    p.drawText(inner, Qt::AlignCenter, label);
}

// ---------------------------------------------------------------- radio buttons

namespace {

constexpr int kMarkSize = frontend::kRadioMarkSize;

// Only the selected button of an exclusive pair is reached with Tab.
void FollowTabStopRule(QRadioButton* button) {
    // Unselected buttons keep ClickFocus: the mouse can still focus them, but Tab passes by.
    auto apply = [button](bool checked) {
        button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    };
    // toggled fires on changes only, so the starting state is applied by hand. A new button is
    // unchecked and therefore no tab stop until it gets checked.
    apply(button->isChecked());
    QObject::connect(button, &QAbstractButton::toggled, button, apply);
}

void PaintMark(QPainter& p, const QRect& mark, bool checked, bool enabled) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(toQColor(frontend::kRadioRim), 1));
    p.setBrush(toQColor(enabled ? frontend::kRadioFace : frontend::kRadioDisabledFace));
    // The half pixel inset centres the one pixel rim on the outermost pixels, so it is not cut off
    // at the edge of the mark.
    p.drawEllipse(QRectF(mark).adjusted(0.5, 0.5, -0.5, -0.5));
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(frontend::kRadioMark));
        p.drawEllipse(QRectF(mark).adjusted(3.5, 3.5, -3.5, -3.5));
    }
}

// The arrow keys select the next (Down, Right) or the previous (Up, Left)
// button of the group, which takes the focus; true when the key was one.
bool MoveInGroup(QAbstractButton* button, QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Down:
        case Qt::Key_Right:
            step = 1;
            break;
        case Qt::Key_Up:
        case Qt::Key_Left:
            step = -1;
            break;
        default:
            return false;
    }
    // Accepted even when there is no group or no other button to go to, so an arrow key never
    // falls through to Qt's own radio button navigation.
    event->accept();
    if (button->group() == nullptr) {
        return true;
    }
    const QList<QAbstractButton*> buttons = button->group()->buttons();
    const auto count = buttons.size();
    const auto at = buttons.indexOf(button);
    // Starts at the neighbour and stops before coming round to the button itself; if no other
    // button is enabled and visible, the selection stays.
    for (qsizetype i = 1; i < count; ++i) {
        // The second % makes a negative remainder positive, since C++ keeps the sign. With two
        // buttons, Up on the first gives -1 % 2 = -1, then (-1 + 2) % 2 = 1, the last button.
        QAbstractButton* next = buttons.at(((at + step * i) % count + count) % count);
        if (next->isEnabled() && next->isVisible()) {
            // In an exclusive group this unchecks the old button, and the toggled signals move the
            // tab stop along with the selection.
            next->setChecked(true);
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}

}  // namespace

CaptionlessRadio::CaptionlessRadio(QWidget* parent) : QRadioButton(parent) {
    FollowTabStopRule(this);
}

void CaptionlessRadio::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The 2 pixels at the left are room for the focus frame, which is drawn 2 pixels outside the
    // mark.
    const QRect mark(2, (height() - kMarkSize) / 2, kMarkSize, kMarkSize);
    PaintMark(p, mark, isChecked(), isEnabled());
    if (hasFocus()) {
        PaintFocus(p, mark.adjusted(-2, -2, 2, 2));
    }
}

void CaptionlessRadio::keyPressEvent(QKeyEvent* event) {
    if (!MoveInGroup(this, event)) {
        QRadioButton::keyPressEvent(event);
    }
}

// The whole widget takes the click, because the area Qt would test follows the style's own drawing
// and not the mark painted here.
bool CaptionlessRadio::hitButton(const QPoint& pos) const { return rect().contains(pos); }

CaptionRadio::CaptionRadio(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    FollowTabStopRule(this);
}

void CaptionRadio::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect mark(2, (height() - kMarkSize) / 2, kMarkSize, kMarkSize);
    PaintMark(p, mark, isChecked(), isEnabled());
    // right() is the mark's last pixel, so the text begins after one empty column and runs to the
    // widget's right edge.
    const QRect textRect(mark.right() + 2, 0, width() - mark.right() - 2, height());
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    constexpr int kFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    p.drawText(textRect, kFlags, text());
    if (hasFocus()) {
        // Measured with the same font, flags and rectangle as the drawn text, so the frame fits
        // the caption and not the whole widget. Keep the two calls alike.
        const QRect used = p.boundingRect(textRect, kFlags, text());
        PaintFocus(p, used.adjusted(-1, 0, 1, 0));
    }
}

void CaptionRadio::keyPressEvent(QKeyEvent* event) {
    if (!MoveInGroup(this, event)) {
        QRadioButton::keyPressEvent(event);
    }
}

bool CaptionRadio::hitButton(const QPoint& pos) const { return rect().contains(pos); }

CaptionCheckBox::CaptionCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void CaptionCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect mark(2, (height() - kMarkSize) / 2, kMarkSize, kMarkSize);
    p.setPen(QPen(toQColor(frontend::kRadioRim), 1));
    p.setBrush(toQColor(isEnabled() ? frontend::kRadioFace : frontend::kRadioDisabledFace));
    // Drawn before antialiasing is switched on, so the square keeps crisp edges; only the tick is
    // smoothed.
    p.drawRect(mark.adjusted(0, 0, -1, -1));
    if (isChecked()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(toQColor(frontend::kRadioMark), 2));
        // The tick goes from a at the left down to b near the bottom, then up to c at the upper
        // right.
        const QPointF a(mark.left() + 3, mark.top() + 6.5);
        const QPointF b(mark.left() + 5.5, mark.bottom() - 3);
        const QPointF c(mark.right() - 2.5, mark.top() + 3);
        p.drawPolyline(QPolygonF({a, b, c}));
    }
    const QRect textRect(mark.right() + 5, 0, width() - mark.right() - 5, height());
    constexpr int kFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(textRect, kFlags, text());
    if (hasFocus()) {
        const QRect used = p.boundingRect(textRect, kFlags, text());
        PaintFocus(p, used.adjusted(-1, 0, 1, 0));
    }
}

bool CaptionCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

// ---------------------------------------------------------------- labels

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    // Each press overwrites the flag, so pressing another button while the left one is held
    // cancels the click.
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The label keeps getting the mouse while the button is held, so a release can arrive from
    // outside; dragging off the label before letting go cancels the click.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    // Emitted last, with pressed_ already reset; no member is touched after the slots have run.
    if (click) {
        emit clicked();
    }
}

LinkLabel::LinkLabel(const QString& text, const QString& link, QWidget* parent)
    : QLabel(text, parent), link_(link) {
    // Markup in the text is shown as written; the underline comes from the font alone.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        return;
    }
    // A failure to open the link is not reported; the colour then stays.
    if (QDesktopServices::openUrl(QUrl(link_)) && !visited_) {
        // openUrl() stands left of the &&, so every click opens the link, while the colour is
        // changed only once.
        visited_ = true;
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, toQColor(frontend::kVisitedLink));
        setPalette(pal);
    }
}

// ---------------------------------------------------------------- folder box

BrowseButton::BrowseButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Without a cursor of its own the button would inherit the text cursor of the edit box it sits
    // in.
    setCursor(Qt::ArrowCursor);
}

void BrowseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPixmap glyph = folderGlyphPixmap(devicePixelRatioF());
    // The glyph is placed as 16 by 16: in a button 18 wide it starts at x 1, or at 2 while held
    // down.
    const QPoint at((width() - 16) / 2 + (isDown() ? 1 : 0), (height() - 16) / 2 + (isDown() ? 1 : 0));
    p.drawPixmap(at, glyph);
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::NoBrush);
        // Uses the palette's text colour, where PaintFocus() would draw in white.
        p.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void BrowseButton::keyPressEvent(QKeyEvent* event) {
    if (!PressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

FolderEdit::FolderEdit(const QString& browseText, QWidget* parent)
    : QLineEdit(parent), browse_(new BrowseButton(this)) {
    browse_->setObjectName(QStringLiteral("browseButton"));
    browse_->setAccessibleName(browseText);
    connect(browse_, &QAbstractButton::clicked, this, &FolderEdit::buttonClicked);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    // Ctrl+O works only while the edit box itself has the focus, not from elsewhere in the window.
    shortcut->setContext(Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, &FolderEdit::buttonClicked);
}

void FolderEdit::focusInEvent(QFocusEvent* event) {
    // Qt selects everything when the box is entered with Tab; keep the text as it is.
    QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
    // The base class must run in either case, as it starts the cursor; only the reason is
    // replaced. A mouse click keeps its own event.
    QLineEdit::focusInEvent(event->reason() == Qt::MouseFocusReason ? event : &plain);
}

void FolderEdit::focusOutEvent(QFocusEvent* event) {
    // Qt drops the selection when the box loses the focus; keep it visible.
    const int start = selectionStart();
    // Start, length and cursor have to be read before the base class runs, because it may clear
    // the selection.
    const int length = selectionLength();
    const int cursor = cursorPosition();
    QLineEdit::focusOutEvent(event);
    if (start >= 0 && length > 0) {
        // A cursor at the start means the selection was made from right to left, and a negative
        // length restores that direction. For characters 3 to 7 with the cursor at 3,
        // setSelection(7, -4) puts the cursor back at 3.
        if (cursor == start) {
            setSelection(start + length, -length);
        } else {
            setSelection(start, length);
        }
    }
}

// At a width of 200 the button covers x 176 to 193, with 6 pixels left free beside it.
void FolderEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    // A button at the right end, inside the frame, where Qt puts a line
    // edit's own action; the text stops short of it.
    browse_->setGeometry(width() - 24, 2, 18, height() - 4);
    setTextMargins(0, 0, 22, 0);
}

// ---------------------------------------------------------------- extension box

ExtensionBox::ExtensionBox(QWidget* parent) : QComboBox(parent) {
    // Must come first: lineEdit() is null, and a completer has no place to go, until the box is
    // editable.
    setEditable(true);
    // Enter must not add an item by itself; new texts join through focusMoved(), which keeps the
    // items in step with list_.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);  // completion of our own, below
    setDuplicatesEnabled(true);
    // The limit is on what the user types or pastes, not on the items: a
    // stored item may be longer and is still shown whole when selected.
    lineEdit()->installEventFilter(this);
    // This signal reports every focus change in the application; focusMoved() picks out those that
    // leave the box.
    connect(qApp, &QApplication::focusChanged, this, &ExtensionBox::focusMoved);
    // textEdited is not emitted by setText(), so putting the shortened text back does not run this
    // handler again.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        const frontend::LimitedText limited = frontend::LimitExtensionText(toCore(text));
        if (limited.cut) {
            QApplication::beep();
            lineEdit()->setText(fromCore(limited.text));
        }
    });
    showItems();
}

// Adds the entries in list order, so item i is entry i; complete() and focusMoved() depend on
// that.
void ExtensionBox::showItems() {
    clear();
    for (const std::string& entry : list_.Entries()) {
        addItem(fromCore(entry));
    }
}

bool ExtensionBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != lineEdit() || event->type() != QEvent::KeyPress) {
        return QComboBox::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    // Arrow keys have no text and Backspace gives a control character, so these and Ctrl or Alt
    // combinations go on to Qt. Pasted text is therefore limited by the textEdited handler
    // instead.
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!printable) {
        return QComboBox::eventFilter(watched, event);
    }
    QLineEdit* edit = lineEdit();
    // The selected length is passed too because typing replaces the selection: 10 characters with
    // 8 selected leave only 2 beside the new one.
    if (!frontend::AcceptsTypedCharacter(frontend::CharacterCount(toCore(edit->text())),
                                         static_cast<std::size_t>(edit->selectedText().size()))) {
        QApplication::beep();
        return true;
    }
    // Insert the character (over the highlighted part), then complete.
    edit->insert(typed);
    complete();
    // The character is already inserted; returning true keeps the edit box from adding it a second
    // time.
    return true;
}

// Runs only after a typed character, so Backspace can remove a proposed ending without having it
// put back at once.
void ExtensionBox::complete() {
    QLineEdit* edit = lineEdit();
    const QString typed = edit->text();
    // Completes only at the end of the text; a character inserted in the middle leaves the rest
    // alone.
    if (typed.isEmpty() || edit->cursorPosition() != typed.size()) {
        return;
    }
    if (const auto found = list_.CompletionItem(toCore(typed))) {
        const int index = static_cast<int>(*found);
        const QString item = itemText(index);
        setCurrentIndex(index);
        edit->setText(item);
        // Selects backwards from the end so the cursor stays after the typed part. With 2
        // characters typed and an item of 5, setSelection(5, -3) highlights the last 3 with the
        // cursor at 2, and the next character replaces them.
        edit->setSelection(static_cast<int>(item.size()),
                           static_cast<int>(typed.size() - item.size()));
    }
}

void ExtensionBox::focusMoved(QWidget* from, QWidget* to) {
    // Only a move to another control of this window counts: not the
    // drop-down opening or closing (its list is a window of its own), not
    // another window becoming active.
    const auto inBox = [this](QWidget* w) { return w == this || isAncestorOf(w); };
    // A null on either side means the focus came from or went to no widget of this application.
    // The box's own edit field is a child and counts as inside.
    if (from == nullptr || to == nullptr || !inBox(from) || inBox(to) || to->window() != window()) {
        return;
    }
    const QString text = currentText();
    const frontend::ExtensionList::Leave leave = list_.LeaveBox(toCore(text));
    switch (leave.action) {
        case frontend::ExtensionList::Leave::Action::Nothing:
            break;
        case frontend::ExtensionList::Leave::Action::Select: {
            const int index = static_cast<int>(leave.index);
            setCurrentIndex(index);
            // The entry's own spelling replaces the typed one, which may differ in letter case.
            setEditText(itemText(index));
            break;
        }
        case frontend::ExtensionList::Leave::Action::Append:
            // The text stays as typed, the new item above the fixed entry;
            // no item is selected for it.
            insertItem(static_cast<int>(leave.index), text);
            // Clearing the selection also empties the edit field, so the text, copied before, has
            // to be put back afterwards.
            setCurrentIndex(-1);
            setEditText(text);
            break;
    }
}

}  // namespace quillow::ui
