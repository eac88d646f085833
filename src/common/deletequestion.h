#ifndef REELKIT_DELETEQUESTION_H
#define REELKIT_DELETEQUESTION_H

// The question asked before entries leave a list. GUI thread only.
namespace DeleteQuestion {

// Asks before count entries leave a list, while key_show_delete_tip is on;
// true when the entries may go.
bool confirm(int count);

} // namespace DeleteQuestion

#endif
