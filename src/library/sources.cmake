list(APPEND REELKIT_CORE_SOURCES
  ${SRC_DIR}/medialistfile.cpp
)
list(APPEND REELKIT_UI_SOURCES
  ${SRC_DIR}/mediafiletable.cpp
  ${SRC_DIR}/downloadedwidget.cpp
  ${SRC_DIR}/convertedwidget.cpp
)
