// Filled in by the layer's own sources; keeps the library buildable meanwhile.
namespace { [[maybe_unused]] int placeholder_ffmpeg_cmd_ext = 0; }
