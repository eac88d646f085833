list(APPEND REELKIT_CORE_SOURCES
)
list(APPEND REELKIT_UI_SOURCES
  ${SRC_DIR}/downloadheadwidget.cpp
  ${SRC_DIR}/downcentrewidget.cpp
  ${SRC_DIR}/pasteurlwidget.cpp
  ${SRC_DIR}/bootwidget.cpp
  ${SRC_DIR}/aboutdialog.cpp
  ${SRC_DIR}/videositesdialog.cpp
  ${SRC_DIR}/mainselectwidget.cpp
  ${SRC_DIR}/mainwindow.cpp
  ${SRC_DIR}/singleinstance.cpp
  ${SRC_DIR}/unixsignalwatcher.cpp
  ${SRC_DIR}/shellstartup.cpp
)
