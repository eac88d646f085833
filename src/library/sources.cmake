list(APPEND REELKIT_CORE_SOURCES
  ${SRC_DIR}/medialistfile.cpp
  ${SRC_DIR}/formatcatalogue.cpp
  ${SRC_DIR}/mediaconverterthread.cpp
  ${SRC_DIR}/conversionjob.cpp
  ${SRC_DIR}/conversionprofiles.cpp
  ${SRC_DIR}/mediaprobe.cpp
  ${SRC_DIR}/librarymodel.cpp
)
list(APPEND REELKIT_UI_SOURCES
  ${SRC_DIR}/librarylistpage.cpp
  ${SRC_DIR}/libraryrow.cpp
  ${SRC_DIR}/downloadedwidget.cpp
  ${SRC_DIR}/mouseimagewidget.cpp
  ${SRC_DIR}/downedvideoinfowidget.cpp
  ${SRC_DIR}/videoconvertbar.cpp
  ${SRC_DIR}/formatitem.cpp
  ${SRC_DIR}/formatwidget.cpp
  ${SRC_DIR}/convertedwidget.cpp
  ${SRC_DIR}/convertedbar.cpp
  ${SRC_DIR}/librarypagelook.cpp
)
