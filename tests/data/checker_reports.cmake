# The checker must see faults: a copy of the game's data with broken lines is
# packed and checked; every planted fault has to be reported.
#   cmake -DCHECK=... -DDAZ=... -DSTAGE=... -DWORKDIR=... -P checker_reports.cmake
cmake_minimum_required(VERSION 3.18)
file(REMOVE_RECURSE ${WORKDIR})
file(COPY ${STAGE}/ DESTINATION ${WORKDIR}/stage)
# The faults go at the end of the script's main part, before its sections.
file(READ ${WORKDIR}/stage/gp2x-data/choose/state.cfg choose)
string(FIND "${choose}" "\n@" sections)
if(sections LESS 0)
  string(LENGTH "${choose}" sections)
else()
  math(EXPR sections "${sections} + 1")
endif()
string(SUBSTRING "${choose}" 0 ${sections} choose_main)
string(SUBSTRING "${choose}" ${sections} -1 choose_sections)
string(CONCAT choose "${choose_main}"
  "layer.create oops class=imagee z=3\n"
  "layer.create pic class=image z=3\n"
  "layer.pic.gfx=/gp2x-data/common/gfx/nosuch.png\n"
  "eventmgr.add wait=abc msg=x\n"
  "waveplayer.add file=/gp2x-data/common/sfx/nosuch.wav alias=zz\n"
  "varmgr.IF lives THEN x\n"
  "layer.demo.tempo=3\n"
  "layer.pic.xpos=%NOSUCHVAR%\n"
  "layer.nosuchlayer.visible=true\n"
  "nosuchobject.key=1\n"
  "${choose_sections}")
file(WRITE ${WORKDIR}/stage/gp2x-data/choose/state.cfg "${choose}")
file(READ ${WORKDIR}/stage/gp2x-data/levelinit/level1.cfg level)
string(REPLACE "lines=2" "lines=0" level "${level}")
string(REPLACE "map=\"ZZMM  PPOO\"" "map=ZZMM" level "${level}")
string(REPLACE "layer.well.shadow=true" "layer.well.shadow=maybe" level "${level}")
file(WRITE ${WORKDIR}/stage/gp2x-data/levelinit/level1.cfg "${level}")
file(READ ${WORKDIR}/stage/gp2x-data/levelinit/state.cfg state)
string(REPLACE "@LinesDone" "@LinesDon" state "${state}")
file(WRITE ${WORKDIR}/stage/gp2x-data/levelinit/state.cfg "${state}")

execute_process(COMMAND ${DAZ} pack ${WORKDIR}/stage ${WORKDIR}/bad.daz RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "daz pack failed")
endif()
execute_process(COMMAND ${CHECK} ${WORKDIR}/bad.daz WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out TIMEOUT 300)
message(STATUS "${out}${err}")
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "korvalin-check ended with ${rc}, expected 1 (reports)")
endif()
foreach(want
    "Class imagee not found"
    "file not found: /gp2x-data/common/gfx/nosuch.png"
    "Syntax Error: wait=<value?>"
    "Error loading soundfile /gp2x-data/common/sfx/nosuch.wav"
    "Syntax error Message=varmgr.IF lives THEN x"
    "the playfield has no such key: .tempo=3"
    "unknown variable %NOSUCHVAR%"
    "no layer takes the message: layer.nosuchlayer.visible=true"
    "no object takes the message: nosuchobject.key=1"
    "(level 1): line target must be 1 or more"
    "(level 1): map row is not 10 cells"
    "(level 1): shadow wants true or false"
    "no section LinesDone"
    "the levels never lead back to the title screen")
  string(FIND "${err}" "${want}" at)
  if(at LESS 0)
    message(SEND_ERROR "korvalin-check did not report: ${want}")
  endif()
endforeach()
