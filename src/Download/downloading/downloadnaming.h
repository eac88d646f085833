// Output file names of download tasks, and the paths live tasks hold.
#ifndef REELKIT_DOWNLOADNAMING_H
#define REELKIT_DOWNLOADNAMING_H

#include <QSet>
#include <QString>
#include <QStringList>

namespace DownloadNaming {

// A title from a site made a file name: the characters / : * " < > | and the
// backslash are removed (nothing takes their place), then it is made one plain folder
// entry (no control characters, no leading dots, a fallback when nothing is
// left, shortened to fit with the extension).
QString cleanTitle(const QString& title, const QString& extension);
// An extension from a site: letters and digits only, "mp4" when nothing is left.
QString cleanExtension(const QString& extension);

// "<folder>/<title>.<ext>", or "<folder>/<title>(n).<ext>" with n = 1, 2, ...
// while that name is taken. A name is taken when something exists at it, when
// a live task holds it (reserved), when piece files of it ("<base>_<k>.<ext>")
// exist or would be those of a reserved output, or when it is itself a piece
// file of a reserved output. The title and extension must be clean already;
// the title is shortened so that the name with a counter, a piece number and
// the extension fits in one folder entry. Empty when the folder is empty.
QString uniqueOutputPath(const QString& folder, const QString& title, const QString& extension,
                         const QSet<QString>& reserved);

// The piece file the HTTP downloader uses for piece number (from 1) of the
// output: "<folder>/<base>_<number>.<ext>" ("<folder>/<base>_<number>"
// without an extension).
QString pieceFileName(const QString& output, int number);

// The folders that stored tasks may write into: the download folder of the
// preferences and the folders the user chose for downloads in the entry
// dialog (remembered in the settings store, never in a list file).
QStringList trustedDownloadFolders();
// The user chose this folder for a download.
void rememberDownloadFolder(const QString& folder);

// A stored task's paths are outside input (the list file may be damaged or
// edited). They are used only when the output is a cleaned absolute path of
// a plain file name in one of folders (compared as real paths, so no link
// leads out of it), and each piece is the piece file the downloader itself
// would use for it (a plain file name is taken inside the output's folder),
// or, for a single piece, the output itself. Nothing at the piece paths may
// be a link or anything but a regular file (whether a file there is the
// task's is the task's question, by identity). Whatever stands at the output
// beside separate pieces is left alone: the finished download takes a fresh
// name. On success pieces holds the paths to use; why tells a refusal (for
// the log).
bool acceptStoredPaths(const QString& output, QStringList* pieces, const QStringList& folders,
                       QString* why = nullptr);

} // namespace DownloadNaming

// The output paths held by live tasks of this process (GUI thread only). A
// task reserves its output path when it is chosen or restored and releases it
// when the task ends; new names never collide with a reserved one.
class OutputPathReservations
{
public:
    static void reserve(const QString& path);
    static void release(const QString& path);
    static bool contains(const QString& path);
    static QSet<QString> all();
};

#endif
