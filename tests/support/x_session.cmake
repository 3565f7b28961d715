# The X session the suites and the bench's probe share (x_session, glyph_reader,
# private_x_server): a library of its own, so that the probe builds when the suites are not
# asked for. Included by tests/CMakeLists.txt and bench/CMakeLists.txt; the first defines it.
find_package(ZLIB REQUIRED)
set(X_SESSION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/x_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glyph_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/private_x_server.cpp)
if(NOT TARGET tarrowgate_x_session)
  add_library(tarrowgate_x_session STATIC ${X_SESSION_SOURCES})
  target_link_libraries(tarrowgate_x_session
    PUBLIC tarrowgate_whole_tree X11::X11 X11::Xtst ZLIB::ZLIB)
endif()
