/*
 * Checks the tables from which the main window and the tag version question are built. CheckWindow
 * holds the rules that both tables must keep, and each window's test then adds its own captions,
 * initial states and tab order. MarkedText is checked apart, as it turns a control's text and
 * accelerator into the "&" notation.
 */
#include "frontend/Layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quillow::frontend {
namespace {

// What every toolkit relies on when it builds a window from its table.
void CheckWindow(const WindowLayout& layout) {
    // Both sets live for one call, so names and accelerators must be unique within a window but
    // may recur in another.
    std::set<std::string_view> names;
    std::set<std::string_view> letters;
    int checked = 0;
    for (const Control& c : layout.controls) {
        const bool decoration = c.role == Role::Decoration;
        // Holds in both directions: a decoration has no name, and a control without a name must be
        // a decoration.
        EXPECT_EQ(decoration, c.name.empty()) << c.name;
        if (!decoration) {
            EXPECT_TRUE(names.insert(c.name).second) << "twice: " << c.name;
            // Comparing addresses also proves the role unique. If two controls shared a role, Find
            // could return only one of them and the check would fail for the other.
            EXPECT_EQ(&layout.Find(c.role), &c) << c.name;
        }
        // The buddy is given as a role, and it has to lead to a radio button of the same table.
        if (c.kind == ControlKind::ClickLabel) {
            EXPECT_EQ(layout.Find(c.buddy).kind, ControlKind::Radio) << c.name;
        }
        if (c.kind == ControlKind::Radio && c.checked) {
            ++checked;
        }
        // Each accelerator is a letter of its text, unique in its window.
        if (!c.accelerator.empty()) {
            // The search is exact, so the accelerator must have the same case as in the text. It
            // is a string, not a char, because a Cyrillic letter takes two bytes in UTF-8.
            EXPECT_NE(c.text.find(c.accelerator), std::string_view::npos) << c.name;
            EXPECT_TRUE(letters.insert(c.accelerator).second) << "twice: " << c.accelerator;
        }
        // Sized to its text, or inside the window (decorations may reach past it).
        if (!decoration && c.place.width > 0) {
            // A width of 0 means sized to its text, so there is no edge to check. Others may pass
            // the client area by up to 8: in the main window, 413 wide, a right edge of 421 still
            // passes.
            EXPECT_GE(c.place.x, 0) << c.name;
            EXPECT_LE(c.place.x + c.place.width, layout.clientWidth + 8) << c.name;
            EXPECT_LE(c.place.y + c.place.height, layout.clientHeight + 8) << c.name;
        }
    }
    EXPECT_EQ(checked, 1) << "one selected radio button per window";
}

TEST(LayoutTest, MainWindowTable) {
    const WindowLayout& main = MainWindowLayout();
    CheckWindow(main);
    EXPECT_EQ(main.caption, "Quillow 1.1");
    EXPECT_EQ(main.clientWidth, 413);
    EXPECT_EQ(main.clientHeight, 292);
    EXPECT_TRUE(main.Find(Role::TransliterateChoice).checked);
    // The state before a folder is chosen and a run begins: start is disabled, and the gauge and
    // status label are hidden.
    EXPECT_TRUE(main.Find(Role::StartButton).disabled);
    EXPECT_TRUE(main.Find(Role::ProgressGauge).hidden);
    EXPECT_TRUE(main.Find(Role::StatusLabel).hidden);
    EXPECT_EQ(main.Find(Role::StartButton).text, "Запустить");
    // Entering with the keyboard: the action pair, folder (and its browse
    // button), extension, start.
    std::vector<Role> order;
    for (const Control* c : main.TabOrder()) {
        order.push_back(c->role);
    }
    // The order is compared as a whole, so an extra stop fails just like a missing one.
    EXPECT_EQ(order, (std::vector<Role>{Role::TransliterateChoice, Role::TagsChoice,
                                        Role::FolderEdit, Role::ExtensionBox, Role::StartButton}));
    EXPECT_EQ(MarkedText(main.Find(Role::FolderCaption)), "&Папка с файлами:");
    // Five bytes are П (2), the mark (1) and р (2), which puts the accelerator on the second
    // letter.
    EXPECT_EQ(MarkedText(main.Find(Role::TransliterateLabel)).substr(0, 5), "П&р");
}

TEST(LayoutTest, MarkedTextDoublesAmpersands) {
    // The mark goes before the accelerator, and an ampersand of the text itself is doubled so that
    // it cannot be taken for a mark. Without an accelerator only the doubling remains.
    const Control c{.text = "Rock & Roll", .accelerator = "R"};
    EXPECT_EQ(MarkedText(c), "&Rock && Roll");
    const Control plain{.text = "A & B"};
    EXPECT_EQ(MarkedText(plain), "A && B");
}

TEST(LayoutTest, QuestionTable) {
    const WindowLayout& question = QuestionLayout();
    CheckWindow(question);
    EXPECT_EQ(question.caption, "Версия ID3-тэгов");
    EXPECT_TRUE(question.Find(Role::Version2Choice).checked);
    // The spaces around the label belong to the text and are compared too.
    EXPECT_EQ(question.Find(Role::Version1Choice).text, "  ID3-тэги, версия 1.x: ");
    EXPECT_EQ(question.Find(Role::ApplyToAllChoice).text, "Применить ко всем файлам");
    std::vector<Role> order;
    for (const Control* c : question.TabOrder()) {
        order.push_back(c->role);
    }
    EXPECT_EQ(order, (std::vector<Role>{Role::Version1Choice, Role::Version2Choice,
                                        Role::ApplyToAllChoice, Role::OkButton}));
}

}  // namespace
}  // namespace quillow::frontend
