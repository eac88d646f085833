// The process-wide settings of start-up.
#ifndef REELKIT_SHELLSTARTUP_H
#define REELKIT_SHELLSTARTUP_H

class QSettings;
class QString;

namespace ShellStartup {

// Version of this program, also the key of the first-run marker.
const char* versionKey();

// Global web settings: JavaScript and images on; plug-ins stay off (they would
// run downloaded native code).
void applyWebSettings();

// The first-run marker (organisation "Lumenforge", application "Reelkit"):
// on the first run of this version writes the key as true and opens the
// maker's welcome page, when there is one. True on that first run.
bool checkFirstRun(QSettings& marker);

// The user's state at start: list files that an older build kept in the
// bundle's resources folder move once into the per-user data folder
// (AppPaths::migrateFromResources), a page-icon store left in the data folder
// is removed (removeIconStore), a state file that cannot be written is told
// to the user once per run with a message box (not only the log), and so is
// each list that cannot be read or was set aside.
void prepareUserState();
// The text of that message box for the file at path.
QString writeFailureMessage(const QString& path);
// The text for a list that cannot be read (setAside empty) or was set aside.
QString readProblemMessage(const QString& path, const QString& setAside);

// Where earlier builds let the web engine keep its page icons (and so every
// address visited): "webicons" in the data folder.
QString iconStorePath();
// Removes that store (a link is removed as a link). True when none is left.
bool removeIconStore();

} // namespace ShellStartup

#endif
