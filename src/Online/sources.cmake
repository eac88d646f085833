list(APPEND REELKIT_CORE_SOURCES
)
list(APPEND REELKIT_UI_SOURCES
  ${SRC_DIR}/onlineheadtoolwidget.cpp
  ${SRC_DIR}/onlingtabbutton.cpp
  ${SRC_DIR}/onlineheadtabwidget.cpp
  ${SRC_DIR}/onlinewebpage.cpp
  ${SRC_DIR}/downtipdialog.cpp
  ${SRC_DIR}/onlinewebwidget.cpp
  ${SRC_DIR}/onlinebottomwidget.cpp
)
