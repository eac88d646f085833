// The process-wide settings of start-up.
#ifndef REELKIT_SHELLSTARTUP_H
#define REELKIT_SHELLSTARTUP_H

class QSettings;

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

} // namespace ShellStartup

#endif
