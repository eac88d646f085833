/*
 * Ties each preference kind to a key, a type and a default, and reads or writes it in the user's
 * QSettings store. The enum value indexes both tables, so their order and the enum must stay in
 * step. The defaults sit in members that Init() fills when Instance() first builds the object; a
 * read falls back to them when the store has no such key. A write is checked against the type
 * table first.
 */
#include "preferences.h"

#include <QDebug>
#include <QSettings>
#include <QStandardPaths>

namespace {
// These names are the stored form: after a rename, values saved under the old key are no longer
// found and reads give the default.
const char* const kKeys[] = {
    "key_update_time", "key_maxtask_number", "key_show_delete_tip", "key_show_close_tip",
    "key_show_success_note", "key_download_path", "key_converter_path", "key_close_to_tray",
    "key_snapshot_path", "key_image_format"};
const QVariant::Type kTypes[] = {
    QVariant::Int, QVariant::Int, QVariant::Bool, QVariant::Bool, QVariant::Bool,
    QVariant::String, QVariant::String, QVariant::Bool, QVariant::String, QVariant::String};
// Must equal the length of both tables, since validKind() guards the indexing into them.
constexpr int kKindCount = 10;

bool validKind(int kind) { return kind >= 0 && kind < kKindCount; }

QString defaultFolder(QStandardPaths::StandardLocation location, const char* pattern)
{
    return Preferences::composeDefaultFolder(QStandardPaths::writableLocation(location), QString::fromLatin1(pattern));
}
} // namespace

QString Preferences::composeDefaultFolder(const QString& location, const QString& pattern)
{
    // All three in one pass: a "%2" inside the user's own folder name stays as it is.
    return pattern.arg(location, QStringLiteral("Lumenforge"), QStringLiteral("Reelkit"));
}

Preferences* Preferences::Instance()
{
    static Preferences instance; // thread-safe initialisation
    return &instance;
}

Preferences::Preferences()
{
    Init();
}

void Preferences::Init()
{
    // Defaults are only held here, not written to the store, so a changed default reaches users
    // who have no stored value.
    m_updateTime = 7;
    m_maxTaskNumber = 5;
    m_showDeleteTip = true;
    m_showCloseTip = true;
    m_showSuccessNote = true;
    // With "/home/me/Downloads" this gives "/home/me/Downloads/Lumenforge/Reelkit_Download"; the
    // folder is not created here.
    m_downloadPath = defaultFolder(QStandardPaths::DownloadLocation, "%1/%2/%3_Download");
    m_converterPath = defaultFolder(QStandardPaths::MoviesLocation, "%1/%2/%3_Convert");
    m_closeToTray = true;
    m_snapshotPath = defaultFolder(QStandardPaths::PicturesLocation, "%1/%2/%3_Snapshot");
    m_imageFormat = QStringLiteral("jpg");
}

QString Preferences::keyOf(int kind)
{
    return validKind(kind) ? QString::fromLatin1(kKeys[kind]) : QString();
}

QVariant Preferences::GetDefaultPreferences(tagPreferencesDataType kind) const
{
    switch (kind) {
    case KEY_UPDATE_TIME: return m_updateTime;
    case KEY_MAXTASK_NUMBER: return m_maxTaskNumber;
    case KEY_SHOW_DELETE_TIP: return m_showDeleteTip;
    case KEY_SHOW_CLOSE_TIP: return m_showCloseTip;
    case KEY_SHOW_SUCCESS_NOTE: return m_showSuccessNote;
    case KEY_DOWNLOAD_PATH: return m_downloadPath;
    case KEY_CONVERTER_PATH: return m_converterPath;
    case KEY_CLOSE_TO_TRAY: return m_closeToTray;
    case KEY_SNAPSHOT_PATH: return m_snapshotPath;
    case KEY_IMAGE_FORMAT: return m_imageFormat;
    }
    return QVariant();
}

QVariant Preferences::GetUserPreferences(tagPreferencesDataType kind) const
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                       QStringLiteral("Reelkit"), QStringLiteral("Preferences"));
    if (!validKind(kind))
        return QVariant();
    const QString key = keyOf(kind);
    // On Linux the native store is a text file, so a stored bool or int may come back as a string;
    // callers convert with toBool() or toInt() instead of testing the type.
    if (settings.contains(key))
        return settings.value(key);
    return GetDefaultPreferences(kind);
}

void Preferences::SetUserPreferences(tagPreferencesDataType kind, QVariant value)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                       QStringLiteral("Reelkit"), QStringLiteral("Preferences"));
    if (validKind(kind)) {
        // No conversion is tried: for KEY_UPDATE_TIME the int 7 is stored, while the string "7" is
        // dropped with a warning and the old value stays.
        if (value.type() == kTypes[kind]) {
            settings.setValue(keyOf(kind), value);
        } else {
            qWarning().noquote() << "Preferences: value of type" << value.typeName()
                                 << "dropped for" << keyOf(kind) << "which takes"
                                 << QVariant::typeToName(kTypes[kind]);
        }
    }
    // Writes pending changes out now and takes in those made by other processes; it runs after a
    // dropped value too.
    settings.sync();
}
