#pragma once
// What assistive tools (a screen reader) call each control that takes input,
// from the layout tables, so that both windows name their controls alike.
#include <string>
#include <string_view>

#include "frontend/Layout.h"

namespace quillow::frontend {

// A caption as a name: its first line without the spaces around it.
std::string AccessibleNameOf(std::string_view caption);

// The name of a radio button, check box, push button or box: a radio button
// without a caption the first line of the label that selects it, a box
// (folder, extension) the caption whose accelerator leads to it, any other
// control its own caption. Empty for labels, pictures, the gauge and
// decorations, which the toolkits leave to their texts.
std::string AccessibleName(const WindowLayout& layout, const Control& control);

// The accelerator that acts on a control: its own, else that of the label
// whose buddy it is; empty when none does.
std::string_view AcceleratorOf(const WindowLayout& layout, const Control& control);

}  // namespace quillow::frontend
