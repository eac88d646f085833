# Sourced by the benchmark scripts that start the real program.
#
# copy_bundle REAL DEST: a copy of the bundle REAL at DEST (a new folder
# "Reelkit.app") with its own program and format list, sharing the build's
# libraries, pictures and conversion program through links, so that what a
# run writes next to the program never reaches the build.
copy_bundle() {
  local real="$1" dest="$2" n
  mkdir -p "$dest/Contents/MacOS" "$dest/Contents/Resources"
  cp "$real/Contents/MacOS/Reelkit" "$dest/Contents/MacOS/"
  ln -s "$real/Contents/Frameworks" "$dest/Contents/Frameworks"
  for n in image pic ffconver; do
    [ -e "$real/Contents/Resources/$n" ] && ln -s "$real/Contents/Resources/$n" "$dest/Contents/Resources/$n"
  done
  [ -f "$real/Contents/Resources/format.xml" ] && cp "$real/Contents/Resources/format.xml" "$dest/Contents/Resources/"
  return 0
}
