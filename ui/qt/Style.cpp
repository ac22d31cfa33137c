#include "Style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>

#include "Pictures.h"
#include "Widgets.h"
#include "frontend/AccessibleName.h"
#include "frontend/WindowRules.h"

namespace quillow::ui {

using frontend::ControlKind;

QColor toQColor(frontend::Color color) { return {color.r, color.g, color.b}; }

QRect toQRect(frontend::Rect rect) { return {rect.x, rect.y, rect.width, rect.height}; }

QString toQString(std::string_view utf8) {
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QFont windowFont(const frontend::Font& style) {
    QFont font;
    if (QFontDatabase::hasFamily(toQString(frontend::kFontFamily))) {
        font.setFamilies({toQString(frontend::kFontFamily)});
    } else {
        font.setFamilies({toQString(frontend::kFallbackFontFamily), QStringLiteral("Sans Serif")});
        font.setStretch(frontend::kFallbackStretch);
    }
    // Sizes are in pixels, the unit of the layout's places, so the text keeps its proportion to
    // them whatever the screen's DPI setting.
    font.setPixelSize(style.pixelSize);
    font.setBold(style.bold);
    font.setUnderline(style.underline);
    return font;
}

namespace {

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, color);
    widget->setPalette(pal);
}

template <typename Label>
Label* makeLabel(Label* label, const frontend::Control& c, QWidget* window) {
    label->setTextFormat(Qt::PlainText);
    label->setFont(windowFont(c.font));
    if (c.kind != ControlKind::LinkLabel) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    label->setGeometry(toQRect(c.place));
    if (c.wraps) {
        // Within its place, long words broken too.
        label->setWordWrap(true);
    } else if (c.place.width == 0) {
        label->adjustSize();
    } else {
        const QSize wanted = label->sizeHint();
        label->resize(qMax(label->width(), wanted.width()), qMax(label->height(), wanted.height()));
    }
    if (c.systemTextColor == frontend::SystemColor::Highlight) {
        setTextColor(label, window->palette().color(QPalette::Highlight));
    } else if (c.textColor != frontend::kWindowWhite) {
        setTextColor(label, toQColor(c.textColor));
    }
    return label;
}

QWidget* buildControl(const frontend::Control& c, QWidget* window) {
    const QString text = toQString(frontend::MarkedText(c));
    QWidget* widget = nullptr;
    switch (c.kind) {
        case ControlKind::FilledRectangle:
            widget = new ShapeWidget(ShapeWidget::Kind::FilledRectangle, toQColor(c.fill),
                                     c.penWidth, window);
            break;
        case ControlKind::EllipseOutline:
            widget = new ShapeWidget(ShapeWidget::Kind::EllipseOutline, toQColor(c.fill),
                                     c.penWidth, window);
            break;
        case ControlKind::EtchedLineLeft:
            widget = new EtchedLine(EtchedLine::Edge::Left, window);
            break;
        case ControlKind::EtchedLineBottom:
            widget = new EtchedLine(EtchedLine::Edge::Bottom, window);
            break;
        case ControlKind::TiledBackground:
            widget = new TiledBackground(backgroundPixmap(), window);
            break;
        case ControlKind::Label:
            widget = makeLabel(new QLabel(text, window), c, window);
            break;
        case ControlKind::ClickLabel:
            widget = makeLabel(new ClickLabel(text, window), c, window);
            break;
        case ControlKind::LinkLabel:
            widget = makeLabel(new LinkLabel(text, toQString(frontend::kContactLink), window), c,
                               window);
            break;
        case ControlKind::Picture: {
            auto* picture = new QLabel(window);
            picture->setPixmap(iconPixmap());
            widget = picture;
            break;
        }
        case ControlKind::Gauge:
            widget = new FlatGauge(window);
            widget->setFont(windowFont(c.font));
            break;
        case ControlKind::Radio:
            if (c.text.empty()) {
                widget = new CaptionlessRadio(window);
            } else {
                widget = new CaptionRadio(text, window);
                widget->setFont(windowFont(c.font));
            }
            static_cast<QAbstractButton*>(widget)->setChecked(c.checked);
            break;
        case ControlKind::CheckBox:
            widget = new CaptionCheckBox(text, window);
            widget->setFont(windowFont(c.font));
            break;
        case ControlKind::FolderEdit:
            widget = new FolderEdit(text, window);
            widget->setFont(windowFont(c.font));
            break;
        case ControlKind::Button: {
            auto* button = new FlatButton(text, toQColor(c.fill), window);
            button->setPressedByEnter(c.enterPresses);
            widget = button;
            break;
        }
        case ControlKind::ExtensionBox:
            widget = new ExtensionBox(window);
            widget->setFont(windowFont(c.font));
            break;
        case ControlKind::ErrorIcon: {
            auto* sign = new QLabel(window);
            sign->setPixmap(window->style()
                                ->standardIcon(QStyle::SP_MessageBoxCritical)
                                .pixmap(c.place.width, c.place.height));
            widget = sign;
            break;
        }
        case ControlKind::TextList: {
            auto* list = new QPlainTextEdit(window);
            list->setReadOnly(true);
            // Read, selected and copied from the keyboard; Tab leaves it.
            list->setTextInteractionFlags(Qt::TextSelectableByKeyboard |
                                          Qt::TextSelectableByMouse);
            list->setTabChangesFocus(true);
            list->setLineWrapMode(QPlainTextEdit::NoWrap);
            list->setFont(windowFont(c.font));
            widget = list;
            break;
        }
    }
    widget->setObjectName(toQString(c.name));
    if (c.kind != ControlKind::Label && c.kind != ControlKind::ClickLabel &&
        c.kind != ControlKind::LinkLabel) {
        widget->setGeometry(toQRect(c.place));
    }
    if (c.disabled) {
        widget->setEnabled(false);
    }
    if (c.hidden) {
        widget->hide();
    }
    return widget;
}

// Alt and the key of an accelerator while another layout (a Latin one) is
// on: no shortcut of the window matches the letter typed, so the key's place
// decides, as the letter it carries in the Russian layout. Acts as the
// accelerator's own shortcut does: the focus to its control, a button
// clicked.
class KeyPlaceAccelerators final : public QObject {
public:
    KeyPlaceAccelerators(const frontend::WindowLayout& layout, Controls controls, QWidget* window)
        : QObject(window), layout_(layout), controls_(std::move(controls)), window_(window) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != window_) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers held =
            key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
        if (held != Qt::AltModifier) {
            return false;
        }
        std::string typed = key->text().toLower().toStdString();
        if (typed.empty() && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) {
            typed = std::string(1, static_cast<char>('a' + (key->key() - Qt::Key_A)));
        }
        const frontend::Control* control =
            frontend::FindAccelerator(layout_, typed, ScanCodeOf(*key));
        if (control == nullptr) {
            return false;
        }
        const frontend::Role target =
            control->buddy != frontend::Role::Decoration ? control->buddy : control->role;
        QWidget* widget = controls_.get<QWidget>(target);
        if (widget->isEnabled()) {
            widget->setFocus(Qt::ShortcutFocusReason);
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                button->animateClick();
            }
        }
        return true;
    }

private:
    // The PC scan code of the key: Windows gives it, X11 and Wayland give
    // evdev's code (the same numbers for the letter block) plus 8.
    static int ScanCodeOf(const QKeyEvent& key) {
        const quint32 native = key.nativeScanCode();
#ifdef Q_OS_WIN
        return static_cast<int>(native & 0xFF);
#else
        return native > 8 ? static_cast<int>(native - 8) : 0;
#endif
    }

    const frontend::WindowLayout& layout_;
    Controls controls_;
    QWidget* window_;
};

}  // namespace

Controls buildWindow(const frontend::WindowLayout& layout, QWidget* window) {
    Controls controls;
    for (const frontend::Control& control : layout.controls) {
        QWidget* widget = buildControl(control, window);
        if (control.role != frontend::Role::Decoration) {
            controls.add(control.role, widget);
        }
        // What a screen reader says for it (labels speak their own texts).
        if (const std::string name = frontend::AccessibleName(layout, control); !name.empty()) {
            widget->setAccessibleName(toQString(name));
        }
    }
    for (const frontend::Control& control : layout.controls) {
        if (control.buddy == frontend::Role::Decoration) {
            continue;
        }
        // A caption's accelerator leads to its control (and selects a radio).
        auto* label = controls.get<QLabel>(control.role);
        const QSize before = label->size();
        label->setBuddy(controls.get<QWidget>(control.buddy));
        label->resize(before);
    }
    QWidget* previous = nullptr;
    for (const frontend::Control* control : layout.TabOrder()) {
        QWidget* widget = controls.get<QWidget>(control->role);
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
        if (control->kind == ControlKind::FolderEdit) {
            // The browse button follows its box.
            QWidget* browse = static_cast<FolderEdit*>(widget)->browseButton();
            QWidget::setTabOrder(widget, browse);
            previous = browse;
        }
    }
    new KeyPlaceAccelerators(layout, controls, window);
    return controls;
}

Controls buildDialog(const frontend::WindowLayout& layout, QWidget* dialog) {
    dialog->setWindowTitle(toQString(layout.caption));
    dialog->setFixedSize(layout.clientWidth, layout.clientHeight);
    dialog->setFont(windowFont(layout.font));
    QPalette pal = dialog->palette();
    pal.setColor(QPalette::WindowText, toQColor(layout.textColor));
    dialog->setPalette(pal);
    return buildWindow(layout, dialog);
}

}  // namespace quillow::ui
