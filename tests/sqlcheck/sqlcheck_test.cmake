# Copies src/ and runs the SQL check on the copy: as it is, and with one planted file per case, which must
# fail naming the file and its fault (the fragment `expected` of the check's message), or pass where SQL belongs.
cmake_policy(SET CMP0007 NEW)
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE_DIR}/src DESTINATION ${WORK})

set(failures 0)
function(check expected relative text)
  if(relative)
    get_filename_component(folder ${WORK}/src/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(WRITE ${WORK}/src/${relative} "${text}\n")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(relative)
    file(REMOVE ${WORK}/src/${relative})
  endif()
  if(expected STREQUAL "passes")
    if(NOT rc EQUAL 0)
      message(SEND_ERROR "'${relative}' should pass, yet the check failed:\n${err}")
    endif()
  elseif(rc EQUAL 0)
    message(SEND_ERROR "'${relative}' planted with [${text}] should fail the check, yet it passed")
  else()
    string(REGEX REPLACE "[ \t\r\n]+" " " said "${err}")
    string(FIND "${said}" "${expected}" at)
    if(at LESS 0)
      message(SEND_ERROR "'${relative}' failed the check without '${expected}':\n${err}")
    endif()
  endif()
endfunction()

# The repository's own sources as they stand.
check(passes "" "")

# SQL text, or the engine's headers, outside the engines and the clinic's data layer.
check("forms/planted.cpp (SQL)" forms/planted.cpp [=[const QString s = QStringLiteral("SELECT code FROM patients");]=])
check("app/planted.cpp (SQL)" app/planted.cpp [=[run("UPDATE patients SET name = ? WHERE code = ?");]=])
check("store/planted.cpp (SQL)" store/planted.cpp [=[exec(db, "DELETE FROM schedule WHERE dt < ?");]=])
# The opened database and the values tables stand on the engine alone, like the rest of the store.
check("store/database.cpp (SQL)" store/database.cpp [=[exec(db, "CREATE TABLE store_counters (next INTEGER)");]=])
check("an engine's header is included by: store/sqlvalues.cpp" store/sqlvalues.cpp [=[#include "store/sqlite/sql.h"]=])
check("clinic/planted.cpp (SQL)" clinic/planted.cpp [=[exec(db, "CREATE TABLE extra (a INTEGER)");]=])
check("board/planted.h (SQL)" board/planted.h [=[const char *v = "PRAGMA data_version";]=])
check("reports/planted.cpp (SQL)" reports/planted.cpp [=[run("INSERT INTO schedule (dt) VALUES (?)");]=])
check("private to it, yet included by: board/planted.h" board/planted.h [=[#include "store/sqlite/sql.h"]=])
check("private to it, yet included by: reports/planted.cpp" reports/planted.cpp [=[#include <sqlite3.h>]=])
check("private to it, yet included by: clinic/data/planted.cpp" clinic/data/planted.cpp
  [=[  #  include "store/sqlite/sqliteengine.h"]=])
check("an engine's header is included by: store/planted.cpp" store/planted.cpp [=[#include "store/sqlite/sql.h"]=])

# The clinic's data layer writes only SQL that every engine accepts.
check("clinic/data/planted.cpp (SQL of one engine only)" clinic/data/planted.cpp [=[q("SELECT name FROM patients ORDER BY rowid");]=])
check("clinic/data/planted.cpp (SQL of one engine only)" clinic/data/planted.cpp [=[q("SELECT ifnull(g.execcode, 0) FROM graphics g");]=])
check("clinic/data/planted.cpp (SQL of one engine only)" clinic/data/planted.cpp [=[q("SELECT name FROM main.patients");]=])
check("clinic/data/planted.cpp (SQL of one engine only)" clinic/data/planted.cpp [=[q("FROM pr CROSS JOIN schedule s ON s.execcode = pr.execcode");]=])
check("clinic/data/planted.cpp (SQL of one engine only)" clinic/data/planted.cpp [=[q("INSERT OR IGNORE INTO extra (a) VALUES (?)");]=])
check("clinic/data/planted.cpp (SQL of one engine only)" clinic/data/planted.cpp [=[q("SELECT typeof(dt) FROM schedule");]=])

# Where SQL belongs.
check(passes clinic/data/planted.cpp [=[q("SELECT name FROM patients p CROSS JOIN procedures pr WHERE p.code = ?");]=])
check(passes store/sqlite/planted.cpp [=[#include <sqlite3.h>
exec(db, "PRAGMA synchronous=FULL"); exec(db, "SELECT rowid FROM main.schedule");]=])
