list(APPEND REELKIT_CORE_SOURCES
  ${SRC_DIR}/onlinerules.cpp
  ${SRC_DIR}/bookmarkrecord.cpp
)
list(APPEND REELKIT_UI_SOURCES
  ${SRC_DIR}/onlineheadtoolwidget.cpp
  ${SRC_DIR}/onlingtabbutton.cpp
  ${SRC_DIR}/onlineheadtabwidget.cpp
  ${SRC_DIR}/onlinewebpage.cpp
  ${SRC_DIR}/mywebview.cpp
  ${SRC_DIR}/downtipdialog.cpp
  ${SRC_DIR}/onlinewebwidget.cpp
  ${SRC_DIR}/flowlayout.cpp
  ${SRC_DIR}/roundrectimagewidget.cpp
  ${SRC_DIR}/addnewwebdialog.cpp
  ${SRC_DIR}/onlineusuallywebitem.cpp
  ${SRC_DIR}/onlinebottomwidget.cpp
)
