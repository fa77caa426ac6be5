# End-to-end replay of the real program: runs korvalin headless on a recorded
# input with a fixed frame time, takes screenshots of chosen frames and
# compares their SHA-256 with the reference list (lines "frame<n> <hash>").
# With -DUPDATE=1 the reference list is rewritten from this run instead.
# -DEMULATOR=<command|arg|...> runs a cross-compiled program under its emulator.
#   cmake -DKORVALIN=... -DARCHIVE=... -DREPLAY=... -DREF=... -DWORKDIR=... -P e2e_replay.cmake
# Optional:
#   -DSETTINGS=<file>         the game starts with this zq58.cfg
#   -DSETTINGS_MATCH=<regex>  the saved zq58.cfg must also match it (a best score)
#   -DPEAK=<audio_peak tool>  the sound goes to SDL's disk audio driver at the
#                             game's own pace, and the tool checks that the
#                             mixed output stays below -1 dBFS
#   -DAUDIO=<driver>          SDL's audio driver for the run (default dummy);
#                             one that cannot open is a machine without sound
cmake_minimum_required(VERSION 3.18)
foreach(v KORVALIN ARCHIVE REPLAY REF WORKDIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "e2e_replay: ${v} is not set")
  endif()
endforeach()

file(STRINGS ${REF} ref_lines REGEX "^frame[0-9]+ ")
set(frames)
foreach(line ${ref_lines})
  string(REGEX REPLACE "^frame([0-9]+) .*" "\\1" n "${line}")
  list(APPEND frames ${n})
endforeach()
list(JOIN frames "," frame_list)

string(REPLACE "|" ";" emulator "${EMULATOR}")

file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/shots)
file(COPY ${ARCHIVE} DESTINATION ${WORKDIR})
if(SETTINGS)
  configure_file(${SETTINGS} ${WORKDIR}/zq58.cfg COPYONLY)
endif()
# The disk driver writes one 128-frame block (5.8 ms) per 6 ms, about the
# pace of the game, so music and effects meet as they do on the console.
set(audio SDL_AUDIODRIVER=dummy)
if(AUDIO)
  set(audio SDL_AUDIODRIVER=${AUDIO})
endif()
if(PEAK)
  set(audio SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=${WORKDIR}/mixed.raw SDL_DISKAUDIODELAY=6 KORVALIN_PACE=1)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy ${audio}
          KORVALIN_REPLAY=${REPLAY} KORVALIN_SHOTS=${WORKDIR}/shots:${frame_list}
          ${emulator} ${KORVALIN}
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE rc
  TIMEOUT 300)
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
get_filename_component(replay_name ${REPLAY} NAME)
set(new_ref "# SHA-256 of the screenshots of ${replay_name}; cmake -DUPDATE=1 ... rewrites it\n")
foreach(line ${ref_lines})
  string(REGEX MATCH "^frame[0-9]+" name "${line}")
  string(REGEX REPLACE "^frame[0-9]+ +" "" want "${line}")
  string(STRIP "${want}" want)
  set(file ${WORKDIR}/shots/${name}.png)
  if(NOT EXISTS ${file})
    message(SEND_ERROR "e2e_replay: no screenshot ${name} (the game ended early?)")
    math(EXPR failed "${failed} + 1")
    continue()
  endif()
  file(SHA256 ${file} got)
  string(APPEND new_ref "${name} ${got}\n")
  if(NOT got STREQUAL want)
    message(STATUS "e2e_replay: ${name}: ${got}, reference ${want} (see ${file})")
    math(EXPR failed "${failed} + 1")
  endif()
endforeach()

if(UPDATE)
  file(WRITE ${REF} "${new_ref}")
  message(STATUS "e2e_replay: ${REF} rewritten")
elseif(failed GREATER 0)
  message(FATAL_ERROR "e2e_replay: ${failed} screenshot(s) differ from the reference")
endif()
