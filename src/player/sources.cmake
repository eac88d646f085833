list(APPEND REELKIT_CORE_SOURCES
  ${SRC_DIR}/playerrules.cpp
  ${SRC_DIR}/playbacksession.cpp
  ${SRC_DIR}/playlistmodel.cpp
)
list(APPEND REELKIT_UI_SOURCES
  ${SRC_DIR}/qvideoshowwidget.cpp
  ${SRC_DIR}/videoimagewindow.cpp
  ${SRC_DIR}/sanpssetdialog.cpp
  ${SRC_DIR}/playbtnwidget.cpp
  ${SRC_DIR}/playlistwidget.cpp
  ${SRC_DIR}/playerwidget.cpp
)
