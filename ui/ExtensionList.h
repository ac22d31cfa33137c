#pragma once
// The remembered extension list: its text form and where it is kept.
//
// The list is one string, every item followed by CR LF, stored as the value
// "Extensions" in the group "1.1" of the settings of "Brantmere"/"Quillow":
// on Windows the registry value HKCU\Software\Brantmere\Quillow\1.1\Extensions
// (REG_SZ), elsewhere the configuration file Qt keeps for the user.
#include <QString>
#include <QStringList>

namespace quillow::ui {

// The items of the window layout.
QStringList LayoutExtensions();

// One item per line; a line ends at CR LF, CR or LF. The end of the text
// ends the last line, so a final line end adds no empty item.
QStringList ParseExtensionText(const QString& text);
// Every item followed by CR LF.
QString FormatExtensionText(const QStringList& items);

// Where the list text is kept. Errors are raised as HandlerError with the
// messages the user sees.
class ExtensionStore {
public:
    virtual ~ExtensionStore() = default;
    // The stored text up to its first zero character; empty when nothing is
    // stored or the settings cannot be read.
    virtual QString Load() = 0;
    // Stores the text; nothing happens when the settings cannot be opened
    // for writing at all.
    virtual void Store(const QString& text) = 0;
};

// The user's settings.
class SettingsExtensionStore final : public ExtensionStore {
public:
    QString Load() override;
    void Store(const QString& text) override;
};

}  // namespace quillow::ui
