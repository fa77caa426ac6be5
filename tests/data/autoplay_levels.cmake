# Every level of the shipped game is played through by korvalin-autoplay in a
# fresh folder (no settings file): it ends with 0 only when it won the game,
# and it fails when a level's line target could be cleared by the level's
# first stone, whichever it is (it tries every shape, turn and column).
#   cmake -DAUTOPLAY=... -DARCHIVE=... -DWORKDIR=... -P autoplay_levels.cmake
cmake_minimum_required(VERSION 3.18)
foreach(v AUTOPLAY ARCHIVE WORKDIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "autoplay_levels: ${v} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
configure_file(${ARCHIVE} ${WORKDIR}/korvalin.daz COPYONLY)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
          ${AUTOPLAY} ${WORKDIR}/game.replay
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
  TIMEOUT 120)
string(REGEX MATCHALL "level [0-9]+: one stone clears at most [0-9]+ of its [0-9]+ lines" checks "${out}")
list(LENGTH checks n)
message(STATUS "autoplay_levels: ${n} levels checked")
foreach(c ${checks})
  message(STATUS "  ${c}")
endforeach()
if(NOT rc EQUAL 0 OR n LESS 8 OR NOT out MATCHES "victory")
  message(FATAL_ERROR "autoplay_levels: korvalin-autoplay ended with ${rc}: ${err}")
endif()
