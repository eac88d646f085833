#ifndef REELKIT_MEDIAFIXTURES_H
#define REELKIT_MEDIAFIXTURES_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// Media files made by the real ffmpeg program for the tests.
namespace MediaFixtures {

// Runs ffmpeg with the arguments (after "-hide_banner -loglevel error -y");
// returns true when it exited 0.
bool ffmpeg(const QStringList& args, QString* errorOut = nullptr);

// A test pattern with a tone: seconds long, 160x120, written to path; the
// container follows the extension (mp4, flv, mkv, webm, ts...).
bool makeVideo(const QString& path, double seconds = 1.0, bool withAudio = true);
// Only video or only sound.
bool makeVideoOnly(const QString& path, double seconds = 1.0);
bool makeAudioOnly(const QString& path, double seconds = 1.0);
// Writes a whole test pattern (as makeVideo, container from the extension)
// into the file that already stands at path: the same file, cut and written
// again, so that its identity (device and inode) stays.
bool rewriteAsVideo(const QString& path, double seconds = 1.0);

// Deterministic pseudo-random bytes (a fixture whose corruption shows).
QByteArray patternBytes(qint64 size, quint32 seed = 1);

// Duration in seconds read back through ffprobe-like decoding with ffmpeg; -1 on failure.
double probeDuration(const QString& path);
// Stream kinds present ("video", "audio").
QStringList probeStreams(const QString& path);

} // namespace MediaFixtures

#endif
