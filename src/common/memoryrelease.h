#ifndef MEMORYRELEASE_H
#define MEMORYRELEASE_H

// Hands freed heap back to the system after something large has gone (the
// player's picture and decoders, a browser page). The C library keeps freed
// blocks in its arenas for reuse; without this a closed player or page leaves
// the program that much larger until it ends.
namespace MemoryRelease {

// Releases now; returns whether any memory went back.
bool now();

// Releases once, a moment after the last call (several calls in a row release
// once), when the event loop is back. Called from
// the application's thread; does nothing without an application object.
void soon(int delayMs = 1000);

} // namespace MemoryRelease

#endif
