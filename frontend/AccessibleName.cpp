/*
 * Derives a control's accessible name and its accelerator from a WindowLayout table. Both lookups
 * fall back on LabelOf, which finds the label whose buddy is the control's role, and captions used
 * as names are reduced to a trimmed first line. Nothing is stored, so the answers follow the
 * layout passed in.
 */
#include "frontend/AccessibleName.h"

namespace quillow::frontend {

namespace {

// The label whose accelerator or click leads to `control`; null when none.
const Control* LabelOf(const WindowLayout& layout, const Control& control) {
    for (const Control& label : layout.controls) {
        // A Decoration gets no label here, even if a label's buddy holds that same role.
        if (label.buddy == control.role && control.role != Role::Decoration &&
            (label.kind == ControlKind::Label || label.kind == ControlKind::ClickLabel)) {
            return &label;
        }
    }
    return nullptr;
}

}  // namespace

std::string AccessibleNameOf(std::string_view caption) {
    // For a one-line caption find gives npos, and substr then keeps all of it.
    caption = caption.substr(0, caption.find('\n'));
    const std::size_t first = caption.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = caption.find_last_not_of(" \t");
    return std::string(caption.substr(first, last - first + 1));
}

std::string AccessibleName(const WindowLayout& layout, const Control& control) {
    switch (control.kind) {
        case ControlKind::Radio:
        case ControlKind::CheckBox:
        case ControlKind::Button:
            // The main window's radios have no text and go on to their label: transliterateChoice
            // is named "Преобразовать русские имена файлов".
            if (!control.text.empty()) {
                return AccessibleNameOf(control.text);
            }
            break;
        case ControlKind::FolderEdit:
        case ControlKind::ExtensionBox:
            // The folder box's own text names its browse button.
            break;
        default:
            return {};
    }
    const Control* label = LabelOf(layout, control);
    return label == nullptr ? std::string() : AccessibleNameOf(label->text);
}

std::string_view AcceleratorOf(const WindowLayout& layout, const Control& control) {
    if (!control.accelerator.empty()) {
        return control.accelerator;
    }
    const Control* label = LabelOf(layout, control);
    return label == nullptr ? std::string_view() : label->accelerator;
}

}  // namespace quillow::frontend
