# sorv_qml_imports(<file> <modules out> <paths out>): the `import` statements of a QML file, as Qt's
# parser reads them: one to a line or several on a line after a `;`, the module's name on the next
# line or spaced around its dots. <modules out> gets the names of the Sorv modules it imports
# (Sorv.Look), <paths out> the quoted paths it imports ("qrc:/…", "../…").
function(sorv_qml_imports file modules_out paths_out)
  file(READ ${file} text)
  # A statement starts a line or follows a `;`.
  string(REGEX REPLACE "[;\r]" "\n" text "\n${text}")
  string(REGEX MATCHALL "\n[ \t]*import[ \t\n]+[^ \t\n]+([ \t\n]*\\.[ \t\n]*[A-Za-z0-9_]+)*" statements "${text}")
  set(modules "")
  set(paths "")
  foreach(statement IN LISTS statements)
    string(REGEX REPLACE "^\n[ \t]*import[ \t\n]+" "" target "${statement}")
    if(target MATCHES "^\"([^\"]*)\"")
      list(APPEND paths "${CMAKE_MATCH_1}")
    else()
      string(REGEX REPLACE "[ \t\n]" "" target "${target}")
      if(target MATCHES "^(Sorv[A-Za-z0-9_.]*)")
        list(APPEND modules ${CMAKE_MATCH_1})
      endif()
    endif()
  endforeach()
  set(${modules_out} ${modules} PARENT_SCOPE)
  set(${paths_out} ${paths} PARENT_SCOPE)
endfunction()
