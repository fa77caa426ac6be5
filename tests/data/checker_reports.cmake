# The checker finds faults in the game's own course and names their file and
# line: a copy of the game's data with broken lines is packed and checked;
# every planted fault has to be reported as "<file>:<line>: <words>".
#   cmake -DCHECK=... -DDAZ=... -DSTAGE=... -DWORKDIR=... -P checker_reports.cmake
cmake_minimum_required(VERSION 3.18)
file(REMOVE_RECURSE ${WORKDIR})

# line_of(<var> <text> <needle>): the line number of the first <needle> in <text>.
function(line_of var text needle)
  string(FIND "${text}" "${needle}" at)
  if(at LESS 0)
    message(FATAL_ERROR "not in the data: ${needle}")
  endif()
  string(SUBSTRING "${text}" 0 ${at} head)
  string(REGEX MATCHALL "\n" feeds "${head}")
  list(LENGTH feeds n)
  math(EXPR n "${n} + 1")
  set(${var} ${n} PARENT_SCOPE)
endfunction()

# check(<expected status> ARGS <arguments>... [WANTS <wants>...]): runs the
# checker; every want must be a line of its output or a part of one.
function(check status)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ARGS;WANTS")
  execute_process(COMMAND ${CHECK} ${arg_ARGS} WORKING_DIRECTORY ${WORKDIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  message(STATUS "${out}${err}")
  if(NOT rc EQUAL ${status})
    message(SEND_ERROR "korvalin-check ${arg_ARGS} ended with ${rc}, expected ${status}")
  endif()
  # A want "<file>:<line>: |<words>": a report of that file and line whose
  # message contains the words; any other want: a part of the output.
  foreach(want ${arg_WANTS})
    string(FIND "${want}" "|" bar)
    if(bar LESS 0)
      string(FIND "${out}" "${want}" at)
    else()
      string(SUBSTRING "${want}" 0 ${bar} where)
      math(EXPR bar "${bar} + 1")
      string(SUBSTRING "${want}" ${bar} -1 words)
      set(rest "\n${out}")
      set(at -1)
      while(TRUE)
        string(FIND "${rest}" "\n${where}" p)
        if(p LESS 0)
          break()
        endif()
        math(EXPR p "${p} + 1")
        string(SUBSTRING "${rest}" ${p} -1 rest)
        string(FIND "${rest}" "\n" e)
        string(SUBSTRING "${rest}" 0 ${e} line)
        string(FIND "${line}" "${words}" at)
        if(at GREATER_EQUAL 0)
          break()
        endif()
      endwhile()
    endif()
    if(at LESS 0)
      message(SEND_ERROR "korvalin-check did not report: ${want}")
    endif()
  endforeach()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(pack stage archive)
  execute_process(COMMAND ${DAZ} pack ${stage} ${archive} RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "daz pack failed")
  endif()
endfunction()

# ---- One: faults on the title screen, in a level, and a misspelled state.
set(stage ${WORKDIR}/one)
file(COPY ${STAGE}/ DESTINATION ${stage})
# The faults go at the end of the title script's main part, before its sections.
file(READ ${stage}/gp2x-data/choose/state.cfg choose)
string(FIND "${choose}" "\n@" sections)
if(sections LESS 0)
  string(LENGTH "${choose}" sections)
else()
  math(EXPR sections "${sections} + 1")
endif()
string(SUBSTRING "${choose}" 0 ${sections} choose_main)
string(SUBSTRING "${choose}" ${sections} -1 choose_sections)
string(REGEX MATCHALL "\n" feeds "${choose_main}")
list(LENGTH feeds first)
math(EXPR first "${first} + 1")
set(planted
  "layer.create oops class=imagee z=3"
  "layer.create pic class=image z=3"
  "layer.pic.gfx=/gp2x-data/common/gfx/nosuch.png"
  "eventmgr.add wait=abc msg=x"
  "waveplayer.add file=/gp2x-data/common/sfx/nosuch.wav alias=zz"
  "varmgr.IF lives THEN x"
  "layer.demo.tempo=3"
  "layer.pic.xpos=%NOSUCHVAR%"
  "layer.nosuchlayer.visible=true"
  "nosuchobject.key=1"
  "eventmgr.add wait=30 msg=\"root.newstate levelnit\"")
list(JOIN planted "\n" planted_text)
file(WRITE ${stage}/gp2x-data/choose/state.cfg "${choose_main}${planted_text}\n${choose_sections}")
set(c gp2x-data/choose/state.cfg)
set(wants)
set(n ${first})
foreach(words
    "Class imagee not found"
    ""
    "file not found: /gp2x-data/common/gfx/nosuch.png"
    "Syntax Error: wait=<value?>"
    "file not found: /gp2x-data/common/sfx/nosuch.wav"
    "Syntax error Message=varmgr.IF lives THEN x"
    "the playfield has no such key: .tempo=3"
    "unknown variable %NOSUCHVAR%"
    "no layer takes the message: layer.nosuchlayer.visible=true"
    "no object takes the message: nosuchobject.key=1"
    "unknown state \"levelnit\"")
  if(NOT words STREQUAL "")
    list(APPEND wants "${c}:${n}: |${words}")
  endif()
  math(EXPR n "${n} + 1")
endforeach()

# Level 1: a line target of 0, a speed with a stray letter and a shadow
# that is neither on nor off.
file(READ ${stage}/gp2x-data/levelinit/level1.cfg level)
string(REGEX REPLACE "lines=[0-9]+" "lines=0" level "${level}")
string(REGEX REPLACE "move_speed=([0-9]+)" "move_speed=\\1O" level "${level}")
string(REPLACE "layer.well.shadow=true" "layer.well.shadow=maybe" level "${level}")
file(WRITE ${stage}/gp2x-data/levelinit/level1.cfg "${level}")
line_of(n "${level}" "shadow=maybe")
list(APPEND wants "gp2x-data/levelinit/level1.cfg:${n}: |shadow wants true or false: .shadow=maybe")
line_of(n "${level}" "lines=0")
list(APPEND wants "gp2x-data/levelinit/level1.cfg:${n}: |the line target must be 1 or more")
string(REGEX MATCH "move_speed=[0-9]+O" speed "${level}")
line_of(n "${level}" "${speed}")
list(APPEND wants "gp2x-data/levelinit/level1.cfg:${n}: |number with stray characters: .${speed}")

# Level 2 asks for a misspelled state at once: the game drops the request and
# plays on, and so does the check.
file(READ ${stage}/gp2x-data/levelinit/level2.cfg level2)
file(APPEND ${stage}/gp2x-data/levelinit/level2.cfg "root.newstate levelinti\n")
string(REGEX MATCHALL "\n" feeds "${level2}")
list(LENGTH feeds n)
math(EXPR n "${n} + 1")
list(APPEND wants "gp2x-data/levelinit/level2.cfg:${n}: |unknown state \"levelinti\"")

# The victory leads to a misspelled state: reported where the timed event
# is defined, and no level after the last one is made up.
file(READ ${stage}/gp2x-data/levelinit/state.cfg state)
string(REPLACE "msg=\"root.newstate choose\"" "msg=\"root.newstate chose\"" state "${state}")
file(WRITE ${stage}/gp2x-data/levelinit/state.cfg "${state}")
line_of(n "${state}" "root.newstate chose")
list(APPEND wants "gp2x-data/levelinit/state.cfg:${n}: |unknown state \"chose\"")
# The levels with a line target are played in turn (the endless level after
# them is entered, not counted).
file(GLOB level_files ${stage}/gp2x-data/levelinit/level*.cfg)
set(levels 0)
foreach(f ${level_files})
  file(STRINGS ${f} endless REGEX "endless=true")
  if(NOT endless)
    math(EXPR levels "${levels} + 1")
  endif()
endforeach()
list(APPEND wants "${levels} levels played")

pack(${stage} ${WORKDIR}/one.daz)
check(1 ARGS ${WORKDIR}/one.daz WANTS ${wants})
foreach(never "never lead back" "(level")
  string(FIND "${out}" "${never}" at)
  if(at GREATER_EQUAL 0)
    message(SEND_ERROR "korvalin-check reported what is no fault: ${never}")
  endif()
endforeach()
# The summary is the last line; the reports before it are in file order.
string(REGEX MATCH "[^\n]*\n$" last "${out}")
if(NOT last MATCHES "^korvalin-check: ")
  message(SEND_ERROR "the summary is not the last line: ${last}")
endif()

# A level file alone runs inside the level screen's state.cfg, after the
# states before it, as in the game: its own faults at its lines, nothing of
# the layers state.cfg makes is missing (the title screen, run before it,
# has its own planted faults).
line_of(n "${level}" "lines=0")
check(1 ARGS --state levelinit /gp2x-data/levelinit/level1.cfg ${WORKDIR}/one.daz
  WANTS "gp2x-data/levelinit/level1.cfg:${n}: |the line target must be 1 or more" "1 script run, ")

# ---- Two: the level script without its section LinesDone.
set(stage ${WORKDIR}/two)
file(COPY ${STAGE}/ DESTINATION ${stage})
file(READ ${stage}/gp2x-data/levelinit/state.cfg state)
string(REPLACE "@LinesDone" "@LinesDon" state "${state}")
file(WRITE ${stage}/gp2x-data/levelinit/state.cfg "${state}")
pack(${stage} ${WORKDIR}/two.daz)
check(1 ARGS ${WORKDIR}/two.daz WANTS
  "gp2x-data/levelinit/state.cfg: no section @LinesDone"
  "gp2x-data/levelinit/state.cfg: LinesDone requests no state within 12 seconds")

# ---- Three: a colour name matched by a part of it is a warning: the check
# passes, unless it is strict.
set(stage ${WORKDIR}/three)
file(COPY ${STAGE}/ DESTINATION ${stage})
file(APPEND ${stage}/gp2x-data/exit/state.cfg "layer.create tint class=surface z=90\nlayer.tint.color=WHITEISH\n")
file(READ ${stage}/gp2x-data/exit/state.cfg exit_text)
line_of(n "${exit_text}" "WHITEISH")
pack(${stage} ${WORKDIR}/three.daz)
check(0 ARGS ${WORKDIR}/three.daz WANTS
  "gp2x-data/exit/state.cfg:${n}: |warning: colour name \"WHITEISH\" is not in the table: taken as WHITE"
  "0 errors, 1 warning")
check(1 ARGS --strict ${WORKDIR}/three.daz)
