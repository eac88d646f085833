#ifndef APPPATHS_H
#define APPPATHS_H

#include <QList>
#include <QString>
#include <QStringList>

// Where the program's files live. Two kinds, never mixed:
//  - read-only assets shipped in the bundle's resources folder (pictures, the
//    shipped format.xml, the conversion program): resource();
//  - everything the program writes (list files, the user's catalogue copy,
//    site pictures the user adds, the start-up log): dataFile() and
//    dataPath(), inside the per-user data folder.
// No caller builds either kind of path by hand.
namespace AppPaths {

enum class DataFile {
    DownloadTaskList, // downloadTaskList.xml
    DownloadedList,   // downlaodedlist.xml
    ConvertedList,    // convertedlist.xml
    Bookmarks,        // bookmark.xml
    UserFormats,      // format.xml (the user's copy, with the favourites)
    StartupLog,       // Log.txt
};

// The file name of a data file ("downloadTaskList.xml", ...).
QString dataFileName(DataFile file);

// The per-user data folder (QStandardPaths::AppDataLocation for the
// organisation "Lumenforge" and the application "Reelkit"), created on first
// use. No separator at its end.
QString dataDir();

// The full path of one data file.
QString dataFile(DataFile file);

// A path inside the data folder for a relative name such as
// "/image/urlicon/web_icon_<site>.png" (leading separator optional). The folder of
// the result is not created.
QString dataPath(const QString& relative);

// A read-only asset of the bundle: the resources folder + relative
// ("/image/<name>.png"; leading separator optional).
QString resource(const QString& relative);

// Tests only: point the data folder elsewhere.
void setDataDirForTesting(const QString& dir);

// The files the program writes, for the one-time move below and for the
// single-instance key: every data file but the user's catalogue copy (the
// bundle's format.xml is the shipped, read-only one).
QList<DataFile> movableDataFiles();

// Builds before per-user state kept the lists and the start-up log in the
// bundle's resources folder. At start each such file found there (a regular
// file, not a link) is moved into the data folder, once: a data file that
// exists already is never overwritten (the one in the data folder is the
// newer), and the bundle's copy then stays where it is. With an empty
// folder, the bundle's resources folder. The names moved.
QStringList migrateFromResources(const QString& resourcesDir = QString());

} // namespace AppPaths

#endif
