#ifndef QOVANUTIL_H
#define QOVANUTIL_H

#include <QString>

// The resources folder of the bundle, byte-count texts and the folder the
// open-files dialogs start in.
class QOvanUtil
{
public:
    // The bundle's resources folder, without a separator at its end; fixed for the run.
    static QString getResourcePath();
    // Always empty; some callers put it between the folder and a relative path.
    static QString Update();
    // "%.2f GB/MB/KB/B"; a size equal to a unit stays in the unit below.
    static QString size2String(unsigned long long size);
    static QOvanUtil* getInstance();

    // Resources folder for an executable living in exeDir (its ".../MacOS" folder).
    static QString resourcePathFor(const QString& exeDir);
    // Tests only: point the resources folder elsewhere (never the real bundle).
    static void setResourcePathForTesting(const QString& path);

    QString LastOpenPath() const;
    void UpdateLastOpenPath(QString path);

    QOvanUtil();

private:
    static QString s_resourcePath;
    static bool s_resourcePathSet;
    QString m_lastOpenPath;
};

#endif
