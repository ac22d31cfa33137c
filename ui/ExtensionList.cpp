/*
 * Keeps the extension list as one text value in the user's settings and converts between that text
 * and a list, one item per line. Missing or unreadable settings load as an empty string, while a
 * value that cannot be used, or a failed write, throws HandlerError, which RunHandler turns into
 * an error box.
 */
#include "ExtensionList.h"

#include <QSettings>

#include "ErrorBox.h"

namespace quillow::ui {

namespace {

const QString kOrganization = QStringLiteral("Brantmere");
const QString kApplication = QStringLiteral("Quillow");
const QString kGroup = QStringLiteral("1.1");
const QString kValueName = QStringLiteral("Extensions");

[[noreturn]] void Fail(const char* format)
{
    throw HandlerError(QString::fromLatin1(format).arg(kValueName).toStdString());
}

}  // namespace

QStringList LayoutExtensions()
{
    return {QStringLiteral("mp3"), QStringLiteral("wma"), QStringLiteral("wav")};
}

QStringList ParseExtensionText(const QString& text)
{
    QStringList items;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            items.append(text.mid(start, i - start));
            // CR LF counts as one break; without this skip the LF would add an empty item.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            start = i + 1;
        }
        ++i;
    }
    // Text after the last break is still an item, but a final break adds none: "mp3\r\n\r\nwav"
    // gives "mp3", "", "wav".
    if (start < n) {
        items.append(text.mid(start));
    }
    return items;
}

// Every item gets a break, the last too, so ParseExtensionText returns the same list, empty items
// included, provided no item contains CR or LF.
QString FormatExtensionText(const QStringList& items)
{
    QString text;
    for (const QString& item : items) {
        text += item;
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString SettingsExtensionStore::Load()
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication);
    if (settings.status() == QSettings::AccessError) {
        return {};  // not readable: the layout items stay, without a message
    }
    settings.beginGroup(kGroup);
    if (!settings.contains(kValueName)) {
        return {};
    }
    const QVariant value = settings.value(kValueName);
    if (settings.status() == QSettings::FormatError) {
        Fail("Failed to get data for '%1'");
    }
    // Checked before toString(), which would quietly convert a number to text.
    if (value.typeId() != QMetaType::QString) {
        Fail("Invalid data type for '%1'");
    }
    QString text = value.toString();
    // The text ends at the first NUL, so "mp3", NUL, "wav" loads as "mp3".
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0) {
        text.truncate(zero);
    }
    return text;
}

void SettingsExtensionStore::Store(const QString& text)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication);
    if (!settings.isWritable()) {
        return;  // cannot be created or opened for writing: nothing is stored
    }
    settings.beginGroup(kGroup);
    settings.setValue(kValueName, text);
    settings.endGroup();
    // Writes now, so that the status below covers this write; left to the destructor, a failure
    // would come after the check.
    settings.sync();
    // A damaged file read at start leaves FormatError behind even though
    // sync() has just written a sound one; only a failed write is a failure.
    if (settings.status() == QSettings::AccessError) {
        Fail("Failed to set data for '%1'");
    }
}

}  // namespace quillow::ui
