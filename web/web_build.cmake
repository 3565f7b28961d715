# The web build: the same runtime and game compiled to WebAssembly with emscripten, for a page
# that plays in a browser. Included by the top CMakeLists.txt when the toolchain is emscripten's
# (scripts/web configures it with emcmake).
#
# Only the platform layer changes files: its X11 parts (message_box.cpp and platform.cpp, whose
# key states read the X server) give way to runtime/platform/web/; its POSIX half (posix.cpp)
# serves both builds. The display builds the page's presenter (runtime/display/page/, with its
# web/ folder) in place of the window's and the terminal's (the top CMakeLists.txt's
# TARROWGATE_PRESENTERS). The areas, their order and their include views stay as they are.
#
# The runtime's program, timer-event and housekeeping threads are std::threads sharing atomics,
# so the build uses emscripten's threads: the page must be cross-origin isolated, which its own
# service worker arranges (web/README.md).

set(TARROWGATE_WEB_FOLDER "${PROJECT_BINARY_DIR}/page" CACHE PATH
    "Where the page's files are gathered: index.html beside what it loads")
set(TARROWGATE_WEB_FAULTS_FOLDER "${PROJECT_BINARY_DIR}/page-faults" CACHE PATH
    "The same page around the test build that forces a runtime error (tests/web)")

add_compile_options(-pthread)
add_link_options(-pthread)
# What the web toolchain's C++ library lacks of C++20 (web/compat/).
add_compile_options(-include ${PROJECT_SOURCE_DIR}/web/compat/atomic_ref.h)

# The files a folder gives up in the browser; its web/ folder stands in for them.
set(TARROWGATE_WEB_REPLACED_platform message_box.cpp platform.cpp)

function(tarrowgate_web_sources folder sources_variable)
  set(sources ${${sources_variable}})
  get_filename_component(name ${folder} NAME)
  foreach(file IN LISTS TARROWGATE_WEB_REPLACED_${name})
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${folder}/${file})
  endforeach()
  file(GLOB web_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/web/*.cpp)
  list(APPEND sources ${web_sources})
  set(${sources_variable} ${sources} PARENT_SCOPE)
endfunction()

# The page's own files, copied beside the program.
set(TARROWGATE_PAGE_FILES
  ${PROJECT_SOURCE_DIR}/web/index.html
  ${PROJECT_SOURCE_DIR}/web/page.css
  ${PROJECT_SOURCE_DIR}/web/page.js
  ${PROJECT_SOURCE_DIR}/web/isolation_worker.js)

# Link options shared by the game and its test build.
function(tarrowgate_web_link target)
  target_link_options(${target} PRIVATE
    # The program, timer-event and housekeeping threads come from a pool of three workers that
    # load while start-up runs (it waits up to a second for the wall clock's next second).
    -sPTHREAD_POOL_SIZE=3
    -sPTHREAD_POOL_DELAY_LOAD=1
    # Shared memory cannot grow cheaply: a fixed block, far above what the runtime takes
    # (the 1 MiB low-memory block, the locals block, three frames, the threads' stacks).
    -sINITIAL_MEMORY=64MB
    -sENVIRONMENT=web,worker
    -sEXPORTED_RUNTIME_METHODS=ccall
    --js-library ${PROJECT_SOURCE_DIR}/web/page_library.js)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               ${PROJECT_SOURCE_DIR}/web/page_library.js)
endfunction()

# Copies the program `target` (.js, .wasm, .worker.js) into `folder` whenever it is linked, and
# the page's files whenever one of them changes.
function(tarrowgate_web_gather target folder)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.js
            $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.wasm
            $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.worker.js
            ${folder}
    VERBATIM)
  set(copies)
  foreach(file IN LISTS TARROWGATE_PAGE_FILES)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${folder}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${folder}/${name}
      DEPENDS ${file}
      VERBATIM)
    list(APPEND copies ${folder}/${name})
  endforeach()
  add_custom_target(${target}_page_files ALL DEPENDS ${copies})
endfunction()

# Called at the end of the top CMakeLists.txt, once the game's target exists.
function(tarrowgate_web_page)
  tarrowgate_web_link(tarrowgate)
  tarrowgate_web_gather(tarrowgate ${TARROWGATE_WEB_FOLDER})

  # The test build: the game with a runtime error raised before its first step, chosen by the
  # page's address (tests/web/fault_from_address.js), as tests/reliability builds it for the
  # desktop. Its worker script must keep the name the program was linked with, so it is linked
  # under the game's name in a folder of its own.
  file(GLOB app_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/*.cpp)
  add_executable(tarrowgate_faults ${app_sources}
    ${PROJECT_SOURCE_DIR}/tests/reliability/fault_entry.cpp)
  target_link_libraries(tarrowgate_faults PRIVATE tarrowgate_whole_tree)
  set_target_properties(tarrowgate_faults PROPERTIES
    OUTPUT_NAME tarrowgate RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/faults)
  target_link_options(tarrowgate_faults PRIVATE -Wl,--wrap=_Z8run_gamev
    --pre-js ${PROJECT_SOURCE_DIR}/tests/web/fault_from_address.js)
  tarrowgate_web_link(tarrowgate_faults)
  tarrowgate_web_gather(tarrowgate_faults ${TARROWGATE_WEB_FAULTS_FOLDER})
endfunction()
