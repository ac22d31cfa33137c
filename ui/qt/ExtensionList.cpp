#include "ExtensionList.h"

#include <QFile>
#include <QSettings>

#include "CoreText.h"
#include "Style.h"

namespace quillow::ui {

namespace {

using frontend::StoredValue;

QSettings userSettings() {
    return {QSettings::NativeFormat, QSettings::UserScope,
            toQString(frontend::kSettingsOrganization), toQString(frontend::kSettingsApplication)};
}

// Whether the file's bytes name the value at all: after a syntax error Qt
// may read the rest of the file differently, and what follows may hold the list.
bool fileMentionsTheValue(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray name(frontend::kExtensionsValueName.data(),
                          static_cast<qsizetype>(frontend::kExtensionsValueName.size()));
    return file.readAll().contains(name);
}

}  // namespace

StoredValue SettingsExtensionStore::Read() {
    QSettings settings = userSettings();
    if (settings.status() == QSettings::AccessError) {
        return {};  // not readable: the layout items stay, without a message
    }
    settings.beginGroup(toQString(frontend::kSettingsGroup));
    const QString name = toQString(frontend::kExtensionsValueName);
    if (!settings.contains(name)) {
        // A damaged file that holds the value where Qt could not read it (Qt
        // may not even call it damaged: an open quote swallows the lines
        // after it): the list is there, unreadable, and must not be replaced
        // at close.
        if (fileMentionsTheValue(settings.fileName())) {
            return {StoredValue::Status::Unreadable, {}};
        }
        return {};
    }
    const QVariant value = settings.value(name);
    if (value.typeId() != QMetaType::QString) {
        return {StoredValue::Status::InvalidType, {}};
    }
    return {StoredValue::Status::Text, toCore(value.toString())};
}

frontend::StoreWrite SettingsExtensionStore::Write(const std::string& text) {
    QSettings settings = userSettings();
    if (!settings.isWritable()) {
        return frontend::StoreWrite::NotOpened;
    }
    settings.beginGroup(toQString(frontend::kSettingsGroup));
    settings.setValue(toQString(frontend::kExtensionsValueName), fromCore(text));
    settings.endGroup();
    settings.sync();
    // A damaged file read at start leaves FormatError behind even though
    // sync() has just written a sound one; only a failed write is a failure.
    if (settings.status() == QSettings::AccessError) {
        return frontend::StoreWrite::Failed;
    }
    return frontend::StoreWrite::Written;
}

}  // namespace quillow::ui
