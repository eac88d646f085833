list(APPEND REELKIT_CORE_SOURCES
  ${SRC_DIR}/sitecredentials.cpp
  ${SRC_DIR}/qutilthread.cpp
  ${SRC_DIR}/downloadinganalythread.cpp
  ${SRC_DIR}/downloadtaskrecord.cpp
  ${SRC_DIR}/rtmpdownloadimpl.cpp
  ${SRC_DIR}/idownload.cpp
  ${SRC_DIR}/singlevideopluginshandle.cpp
  ${SRC_DIR}/firewaredownimpl.cpp
  ${SRC_DIR}/httpdownloadimpl.cpp
  ${SRC_DIR}/curlglobal.cpp
  ${SRC_DIR}/downloadnaming.cpp
  ${SRC_DIR}/taskreaper.cpp
  ${SRC_DIR}/tasklistwriter.cpp
  ${SRC_DIR}/downloadtask.cpp
)
list(APPEND REELKIT_UI_SOURCES
  ${SRC_DIR}/loginyoutubedialog.cpp
  ${SRC_DIR}/videoresourcedialog.cpp
  ${SRC_DIR}/videoprogressbar.cpp
  ${SRC_DIR}/downloadingwidget.cpp
)
