list(APPEND REELKIT_CORE_SOURCES
  ${SRC_DIR}/qovanutil.cpp
  ${SRC_DIR}/preferences.cpp
  ${SRC_DIR}/appsettings.cpp
)
list(APPEND REELKIT_UI_SOURCES
)
