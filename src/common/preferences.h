#ifndef PREFERENCES_H
#define PREFERENCES_H

#include <QString>
#include <QVariant>

enum tagPreferencesDataType {
    KEY_UPDATE_TIME = 0,
    KEY_MAXTASK_NUMBER = 1,
    KEY_SHOW_DELETE_TIP = 2,
    KEY_SHOW_CLOSE_TIP = 3,
    KEY_SHOW_SUCCESS_NOTE = 4,
    KEY_DOWNLOAD_PATH = 5,
    KEY_CONVERTER_PATH = 6,
    KEY_CLOSE_TO_TRAY = 7,
    KEY_SNAPSHOT_PATH = 8,
    KEY_IMAGE_FORMAT = 9
};

// The ten user preferences, typed, in the native settings store
// ("Reelkit"/"Preferences"). Nothing is cached: each call opens the store anew.
class Preferences
{
public:
    static Preferences* Instance();

    QVariant GetUserPreferences(tagPreferencesDataType kind) const;
    // Stores the value only when its type is exactly the kind's type; always flushes.
    void SetUserPreferences(tagPreferencesDataType kind, QVariant value);
    QVariant GetDefaultPreferences(tagPreferencesDataType kind) const;

    // The key of a kind (empty outside 0..9).
    static QString keyOf(int kind);
    // A default folder from its pattern ("%1/%2/%3_Download"): %1 the platform
    // folder, %2 "Lumenforge", %3 "Reelkit".
    static QString composeDefaultFolder(const QString& location, const QString& pattern);

private:
    Preferences();
    void Init();

    int m_updateTime;
    int m_maxTaskNumber;
    bool m_showDeleteTip;
    bool m_showCloseTip;
    bool m_showSuccessNote;
    QString m_downloadPath;
    QString m_converterPath;
    bool m_closeToTray;
    QString m_snapshotPath;
    QString m_imageFormat;
};

#endif
