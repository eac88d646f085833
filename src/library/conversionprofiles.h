// What each conversion key means: the output's extension, the code the row
// hands to the runner, and the ffmpeg arguments that code stands for.
//
// The table itself is in conversionprofiles.cpp (kProfiles), one row per
// key, with the codecs and settings of each profile written out; it is the
// only key table (conversionTarget() reads it for the row); the fixes
// that depend on the source (even sizes, down-mixing, standard picture
// rates, stream copy, refusals) are made by plan() and described there.
#ifndef REELKIT_CONVERSIONPROFILES_H
#define REELKIT_CONVERSIONPROFILES_H

#include "ffmpeg_cmd_ext.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

struct ConversionProfile {
    const char* key;       // as the format chooser hands it (compared without regard to case)
    const char* extension; // of the output file; chooses the muxer
    int code;              // handed to the runner; with the extension it chooses this profile
    bool audioOnly;        // the output holds sound only
    const char* video;     // encoder arguments for the pictures ("" for a sound target)
    const char* audio;     // encoder arguments for the sound
    const char* summary;   // what the tile promises, in words
};

// What a conversion of one source with one profile runs, or why it does not.
struct ConversionPlan {
    bool refused = false;
    QString reason;                  // in the row's words, when refused
    std::string inputFormat;         // the demuxer the source is read with
    std::vector<std::string> options; // between the input and the output's muxer
    bool copiesVideo = false;        // the pictures are carried as they are
    bool copiesAudio = false;        // the sound is carried as it is
};

// What a format key turns into for the row: the output file's extension and
// the code the converter is given (the key's row of the table). Unknown keys
// have no extension and the code 10, and are refused.
struct ConversionTarget {
    QString extension;
    int code = 10;
    bool known = false;
};

// The key's row of the table (compared without regard to case).
ConversionTarget conversionTarget(const QString& key);
// Every key of the table, in table order.
QStringList conversionKeys();

namespace ConversionProfiles {

// The profile of a key; null for an unknown key.
const ConversionProfile* find(const QString& key);
// The profile the runner was given by output extension and code; the plain
// profile of the extension when no row has both; null when none.
const ConversionProfile* forTarget(const QString& extension, int code);
// The plain profile of an output extension (the key of the same name); null when none.
const ConversionProfile* byExtension(const QString& extension);
// Every key, in table order.
QStringList keys();
// Every profile, in table order.
const std::vector<ConversionProfile>& all();

// The arguments for converting a source (as ExportCallFFmpegProbe read it)
// with a profile; refused when the source cannot give what the target holds.
// A sound-only source converts to any video target but VCD and DVD, with its
// sound alone.
ConversionPlan plan(const ConversionProfile& profile, const ExportCallFFmpegMedia& media);

// The standard picture rates MPEG-1/2 take, and the nearest one to a rate.
double nearestStandardRate(double fps);
// Whether a rate is PAL's family (25, 50) rather than NTSC's.
bool isPalRate(double fps);

} // namespace ConversionProfiles

#endif
