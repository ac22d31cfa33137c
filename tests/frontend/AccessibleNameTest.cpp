#include "frontend/AccessibleName.h"

#include <gtest/gtest.h>

#include <string>

namespace quillow::frontend {
namespace {

TEST(AccessibleNameTest, EveryControlThatTakesInputHasItsName) {
    struct Case {
        const WindowLayout& layout;
        Role role;
        std::string name;
        std::string accelerator;
    };
    const Case cases[] = {
        // The action radios draw no caption: the first line of their labels.
        {MainWindowLayout(), Role::TransliterateChoice, "Преобразовать русские имена файлов", "р"},
        {MainWindowLayout(), Role::TagsChoice, "Переименовать файлы в соответствии", "е"},
        // The boxes, by the captions that lead to them.
        {MainWindowLayout(), Role::FolderEdit, "Папка с файлами:", "П"},
        {MainWindowLayout(), Role::ExtensionBox, "Файлы с расширением:", "Ф"},
        {MainWindowLayout(), Role::StartButton, "Запустить", "З"},
        {QuestionLayout(), Role::Version1Choice, "ID3-тэги, версия 1.x:", "1"},
        {QuestionLayout(), Role::Version2Choice, "ID3-тэги, версия 2.x:", "2"},
        {QuestionLayout(), Role::ApplyToAllChoice, "Применить ко всем файлам", "П"},
        {QuestionLayout(), Role::OkButton, "OK", ""},
        // What is only read keeps its text as it is, or has none.
        {MainWindowLayout(), Role::TransliterateLabel, "", "р"},
        {MainWindowLayout(), Role::ProgressGauge, "", ""},
        {QuestionLayout(), Role::FileNameLabel, "", ""},
    };
    for (const Case& c : cases) {
        const Control& control = c.layout.Find(c.role);
        EXPECT_EQ(AccessibleName(c.layout, control), c.name) << control.name;
        EXPECT_EQ(AcceleratorOf(c.layout, control), c.accelerator) << control.name;
    }
    // The browse button inside the folder box is named by the box's own text.
    EXPECT_EQ(AccessibleNameOf(MainWindowLayout().Find(Role::FolderEdit).text), "Обзор...");
    // Nothing reached with Tab is left unnamed.
    for (const WindowLayout* layout : {&MainWindowLayout(), &QuestionLayout()}) {
        for (const Control* control : layout->TabOrder()) {
            EXPECT_FALSE(AccessibleName(*layout, *control).empty()) << control->name;
        }
    }
}

TEST(AccessibleNameTest, CaptionsAsNames) {
    EXPECT_EQ(AccessibleNameOf("  тэги Vorbis: "), "тэги Vorbis:");
    EXPECT_EQ(AccessibleNameOf("first \nsecond"), "first");
    EXPECT_EQ(AccessibleNameOf("\nsecond"), "");
    EXPECT_EQ(AccessibleNameOf("   "), "");
    EXPECT_EQ(AccessibleNameOf(""), "");
    EXPECT_EQ(AccessibleNameOf("Rock & Roll"), "Rock & Roll");
}

}  // namespace
}  // namespace quillow::frontend
