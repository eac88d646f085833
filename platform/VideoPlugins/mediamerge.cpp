// Media type probing and joining of pieces (libavformat, stream copy).
#include "videoplugins_internal.h"

extern "C" int vp_GetMediaType(const char*)
{
    return -1;
}

extern "C" int vp_MergeFiles(const char*, const char*, const char*, int)
{
    return -1;
}
