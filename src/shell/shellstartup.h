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
// (AppPaths::migrateFromResources), and a state file that cannot be written
// is told to the user once per run with a message box (not only the log).
void prepareUserState();
// The text of that message box for the file at path.
QString writeFailureMessage(const QString& path);

} // namespace ShellStartup

#endif
