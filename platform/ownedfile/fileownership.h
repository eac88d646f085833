// Files the program owns: made new, known by identity, and moved into their
// final names without ever replacing or writing through anything there.
//
// A file is made with O_CREAT|O_EXCL|O_NOFOLLOW, so nothing that stands at
// the name (a user's file, a link) is opened. Its identity is its device and
// inode, with its size and modification time when it was last recorded. It
// is still the program's while the name holds a regular file with that device
// and inode, one link, and no less than the recorded size and time (a file
// grows and ages while it is written; a replacement that reused the inode
// number is older or shorter). Only then is it written to, cut or removed.
//
// A file takes its final name by one move that never replaces: renameat2
// with RENAME_NOREPLACE; across file systems a copy into a file made new at
// the target, then the source removed. Never a copy that opens the target
// name as it stands (a link there would be followed).
#ifndef REELKIT_FILEOWNERSHIP_H
#define REELKIT_FILEOWNERSHIP_H

#include <cstdint>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace ownedfile {

struct Identity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;      // bytes when recorded
    std::int64_t mtimeNs = 0;   // modification time when recorded, in ns since the epoch
    bool known() const { return inode != 0; }
};

// The identity of what stands at path itself (a link is not followed); false
// when nothing does.
bool identityAt(const std::string& path, Identity* out);
Identity identityOf(const struct stat& st);

// Whether st is the recorded file, still the program's alone: a regular file
// with the recorded device and inode, one link, and not shorter or older than
// recorded. With sizeAndTime false only the device, inode, type and links count
// (a file being written right now).
bool matches(const struct stat& st, const Identity& recorded, bool sizeAndTime = true);
bool isStillOurs(const std::string& path, const Identity& recorded, bool sizeAndTime = true);

// Makes the file new (flags: the access mode and O_APPEND and the like;
// O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC are added). The descriptor, or -1 with
// errno (EEXIST when anything, a dangling link included, stands at the name).
int createNew(const std::string& path, int flags, mode_t mode = 0644);

// Opens the recorded file for writing (flags as for createNew, without
// O_CREAT) only when it is still the program's (matches with sizeAndTime as
// given). -1 with errno: ENOENT when nothing is there, EEXIST when something
// else is (a FIFO or a device is never opened).
int openOurs(const std::string& path, const Identity& recorded, int flags, bool sizeAndTime = false);

// Removes the file only while it is still the program's (device, inode, type
// and links). True when it was removed or nothing was there.
bool removeIfOurs(const std::string& path, const Identity& recorded);

// "<folder>/<base>(n).<ext>" ("<folder>/<base>(n)" without an extension) for
// n >= 1; the path itself for n = 0.
std::string numberedName(const std::string& path, int n);

// Moves from to to without replacing anything: true when moved; false with
// errno, EEXIST when anything stands at to.
bool moveNoReplace(const std::string& from, const std::string& to);

// Copies from into a file made new at to, the source left as it is (a source
// that cannot be removed, say): false with errno, EEXIST when anything stands
// at to; a partial copy is removed.
bool copyIntoNew(const std::string& from, const std::string& to);
// Moves from to the first free name among candidate(0), candidate(1), ...
// (an empty candidate ends the list). The name taken, or empty with errno.
std::string moveToFreeName(const std::string& from, const std::function<std::string(int)>& candidate,
                           int maxTries = 10000);
// The same with numberedName(to, n) as the candidates.
std::string moveToFreeName(const std::string& from, const std::string& to, int maxTries = 10000);

} // namespace ownedfile

#endif
