# The real program on damaged or hand-edited input: runs korvalin headless on
# a recorded input and checks what it logs and what it saves, not its
# pictures. The game must go on to its normal end (status 0, the goodbye
# screen, the closing log line).
#   cmake -DKORVALIN=... -DWORKDIR=... -DREPLAY=... (-DARCHIVE=... | -DSTAGE=... -DDAZ=... -DDROP=<member>)
#         [-DSETTINGS=<zq58.cfg>] [-DLOG_MATCH=<regex>|...] [-DLOG_LACKS=<regex>|...]
#         [-DSETTINGS_MATCH=<regex>|...] [-DSHOTS=<frame>,...] -P damaged_run.cmake
# STAGE with DROP packs the game's staging folder without that member.
cmake_minimum_required(VERSION 3.18)
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/shots)
if(STAGE)
  file(COPY ${STAGE}/ DESTINATION ${WORKDIR}/stage)
  file(REMOVE ${WORKDIR}/stage/${DROP})
  execute_process(COMMAND ${DAZ} pack ${WORKDIR}/stage ${WORKDIR}/korvalin.daz RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "damaged_run: daz pack failed")
  endif()
  file(REMOVE_RECURSE ${WORKDIR}/stage)
else()
  file(COPY ${ARCHIVE} DESTINATION ${WORKDIR})
endif()
if(SETTINGS)
  configure_file(${SETTINGS} ${WORKDIR}/zq58.cfg COPYONLY)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
          KORVALIN_REPLAY=${REPLAY} KORVALIN_SHOTS=${WORKDIR}/shots:${SHOTS}
          ${KORVALIN}
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE rc
  TIMEOUT 300)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "damaged_run: korvalin ended with ${rc}")
endif()

set(failed 0)
# check(<text> <what> <want: 1 match, 0 no match> <regex>...)
function(check text what want)
  foreach(re ${ARGN})
    set(found 0)
    if(text MATCHES "${re}")
      set(found 1)
    endif()
    if(NOT found EQUAL want)
      message(SEND_ERROR "damaged_run: ${what} \"${re}\" (want ${want}):\n${text}")
      math(EXPR failed "${failed} + 1")
      set(failed ${failed} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
file(READ ${WORKDIR}/debug.log log)
file(READ ${WORKDIR}/zq58.cfg settings)
string(REPLACE "|" ";" log_match "${LOG_MATCH}")
string(REPLACE "|" ";" log_lacks "${LOG_LACKS}")
string(REPLACE "|" ";" settings_match "${SETTINGS_MATCH}")
check("${log}" "debug.log, matches of" 1 ${log_match} "maxpeak memory = [0-9]+\n")
check("${log}" "debug.log, matches of" 0 ${log_lacks})
check("${settings}" "zq58.cfg, matches of" 1 ${settings_match})
if(failed GREATER 0)
  message(FATAL_ERROR "damaged_run: ${failed} check(s) failed")
endif()
