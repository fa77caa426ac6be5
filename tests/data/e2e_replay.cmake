# End-to-end replay of the real program: runs korvalin headless on a recorded
# input with a fixed frame time (tests/lib/replay.py run), takes screenshots of
# the frames of the golden list and compares them with it (replay.py check:
# lines "frame<n> <SHA-256>", each frame's PNG kept beside the list in
# <name>/frame<n>.png; a frame that differs is written beside its shot as
# frame<n>.actual.png and both files are named).
# With -DUPDATE=1 the golden list and its PNGs are rewritten from this run instead.
# -DEMULATOR=<command|arg|...> runs a cross-compiled program under its emulator.
#   cmake -DPYTHON=... -DKORVALIN=... -DARCHIVE=... -DREPLAY=... -DREF=... -DWORKDIR=... -P e2e_replay.cmake
# Optional:
#   -DSETTINGS=<file>         the game starts with this zq58.cfg
#   -DSETTINGS_MATCH=<regex>  the saved zq58.cfg must also match it (a best score)
#   -DPEAK=<audio_peak tool>  the sound goes to SDL's disk audio driver at the
#                             game's own pace, and the tool checks that the
#                             mixed output stays below -1 dBFS
#   -DAUDIO=<driver>          SDL's audio driver for the run (default dummy);
#                             one that cannot open is a machine without sound
cmake_minimum_required(VERSION 3.18)
foreach(v PYTHON KORVALIN ARCHIVE REPLAY REF WORKDIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "e2e_replay: ${v} is not set")
  endif()
endforeach()
set(helper ${CMAKE_CURRENT_LIST_DIR}/../lib/replay.py)

set(run_args --game ${KORVALIN} --archive ${ARCHIVE} --work ${WORKDIR} --ref ${REF} --fresh)
if(SETTINGS)
  list(APPEND run_args --settings ${SETTINGS})
endif()
if(EMULATOR)
  list(APPEND run_args --emulator ${EMULATOR})
endif()
if(AUDIO)
  list(APPEND run_args --env SDL_AUDIODRIVER=${AUDIO})
endif()
# The disk driver writes one 128-frame block (5.8 ms) per 6 ms, about the
# pace of the game, so music and effects meet as they do on the console.
if(PEAK)
  list(APPEND run_args --env SDL_AUDIODRIVER=disk --env SDL_DISKAUDIOFILE=${WORKDIR}/mixed.raw
       --env SDL_DISKAUDIODELAY=6 --env KORVALIN_PACE=1)
endif()
execute_process(COMMAND ${PYTHON} ${helper} run ${run_args} ${REPLAY} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "e2e_replay: korvalin ended with ${rc}")
endif()

set(failed 0)
# What the program leaves behind: the settings file it saves at the end and the
# peak-memory line it logs last.
file(STRINGS ${WORKDIR}/zq58.cfg settings)
list(GET settings 0 settings_head)
if(NOT settings_head STREQUAL "##GV-ascii-1.0.0" OR NOT settings MATCHES "Displaydepth +\t32\\.000000")
  message(SEND_ERROR "e2e_replay: zq58.cfg is not the expected settings file: ${settings}")
  math(EXPR failed "${failed} + 1")
endif()
if(DEFINED SETTINGS_MATCH AND NOT settings MATCHES "${SETTINGS_MATCH}")
  message(SEND_ERROR "e2e_replay: zq58.cfg does not match \"${SETTINGS_MATCH}\": ${settings}")
  math(EXPR failed "${failed} + 1")
endif()
if(PEAK)
  execute_process(COMMAND ${PEAK} ${WORKDIR}/mixed.raw RESULT_VARIABLE peak_rc)
  if(NOT peak_rc EQUAL 0)
    message(SEND_ERROR "e2e_replay: the mixed sound is too loud or silent")
    math(EXPR failed "${failed} + 1")
  endif()
endif()
file(STRINGS ${WORKDIR}/debug.log log_lines REGEX "^maxpeak memory = [0-9]+$")
if(NOT log_lines)
  message(SEND_ERROR "e2e_replay: debug.log lacks the closing \"maxpeak memory\" line")
  math(EXPR failed "${failed} + 1")
endif()
set(check_args --ref ${REF} --shots ${WORKDIR}/shots)
if(UPDATE)
  list(APPEND check_args --update)
endif()
execute_process(COMMAND ${PYTHON} ${helper} check ${check_args} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  math(EXPR failed "${failed} + 1")
endif()
if(failed GREATER 0)
  message(FATAL_ERROR "e2e_replay: ${failed} check(s) failed")
endif()
