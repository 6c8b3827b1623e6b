# The browser build's libraries, built by scripts/web with emcc, described to pkg-config so the
# folders' own pkg_check_modules calls find them. OpenGL ES comes with emscripten itself.
foreach(var VELMOR_WEB_SDL2_DIR VELMOR_WEB_BULLET_DIR VELMOR_WEB_SQLITE_DIR)
  if(NOT IS_DIRECTORY "${${var}}")
    message(FATAL_ERROR "${var} is not set to a built library folder: build with scripts/web")
  endif()
endforeach()

set(VELMOR_WEB_PC_DIR "${CMAKE_BINARY_DIR}/pkgconfig")
file(MAKE_DIRECTORY "${VELMOR_WEB_PC_DIR}")
function(velmor_web_pc name version cflags libs)
  file(WRITE "${VELMOR_WEB_PC_DIR}/${name}.pc"
       "Name: ${name}\nDescription: ${name} for the browser build\nVersion: ${version}\nCflags: ${cflags}\nLibs: ${libs}\n")
endfunction()
velmor_web_pc(sdl2 2.26.5 "-I${VELMOR_WEB_SDL2_DIR}/include/SDL2" "${VELMOR_WEB_SDL2_DIR}/lib/libSDL2.a")
velmor_web_pc(bullet 3.24 "-I${VELMOR_WEB_BULLET_DIR}/include/bullet"
              "${VELMOR_WEB_BULLET_DIR}/lib/libBulletDynamics.a ${VELMOR_WEB_BULLET_DIR}/lib/libBulletCollision.a ${VELMOR_WEB_BULLET_DIR}/lib/libLinearMath.a")
velmor_web_pc(sqlite3 3.40.1 "-I${VELMOR_WEB_SQLITE_DIR}/include" "${VELMOR_WEB_SQLITE_DIR}/lib/libsqlite3.a")
velmor_web_pc(epoxy 1.5 "" "")
set(ENV{PKG_CONFIG_LIBDIR} "${VELMOR_WEB_PC_DIR}")
# The library folders change with their versions: look them up again on every configure.
foreach(m SDL2 EPOXY SQLITE3 BULLET)
  unset(__pkg_config_checked_${m} CACHE)
endforeach()
set(ENV{PKG_CONFIG_PATH} "")

# Header-only libraries from the machine's Debian packages, reached through links so the
# machine's C library headers stay out of the browser build.
set(VELMOR_WEB_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${VELMOR_WEB_HEADERS}")
foreach(dir nlohmann glm CLI stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${VELMOR_WEB_HEADERS}/${dir}" SYMBOLIC)
endforeach()
include_directories(SYSTEM "${VELMOR_WEB_HEADERS}")

# Exceptions only where a library throws (the command-line parser); game code raises none.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# nlohmann_json is found as a CMake package by the folders; point that at the linked headers.
set(VELMOR_WEB_JSON_CONFIG "${CMAKE_BINARY_DIR}/cmake/nlohmann_json")
file(WRITE "${VELMOR_WEB_JSON_CONFIG}/nlohmann_jsonConfig.cmake"
     "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
     "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
     "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${VELMOR_WEB_HEADERS}\")\n"
     "endif()\n")
set(nlohmann_json_DIR "${VELMOR_WEB_JSON_CONFIG}" CACHE PATH "" FORCE)

# This toolchain's libc++ has coroutines only as experimental (platform/core/coroutine.h picks
# them); EM_ASM's $0 arguments are the toolchain's own notation.
add_compile_options(-Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension)
