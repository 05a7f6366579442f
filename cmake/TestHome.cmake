# dz_test_home(<root> <test>...)
#   Runs each test with HOME in a folder of its own under <root> and every XDG
#   base folder inside it, so a test that forgets to pick its own folders
#   still never touches the real user's. Read by CTest as it loads the tests:
#   the folders are made empty then, so nothing a case left in an earlier run
#   reaches the next one; what the last run left stays for looking into.
function(dz_test_home ROOT)
  set(_homes "")
  foreach(_test IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "${_test}" _dir)
    # A case named after its parameter's bytes can outgrow a file name.
    string(LENGTH "${_dir}" _length)
    if(_length GREATER 100)
      string(SUBSTRING "${_dir}" 0 80 _dir)
      string(MD5 _hash "${_test}")
      string(SUBSTRING "${_hash}" 0 12 _hash)
      string(APPEND _dir "_${_hash}")
    endif()
    set(_home "${ROOT}/${_dir}")
    list(APPEND _homes "${_home}")
    set_tests_properties("${_test}" PROPERTIES ENVIRONMENT
      "HOME=${_home};XDG_CONFIG_HOME=${_home}/.config;XDG_DATA_HOME=${_home}/.local/share;XDG_STATE_HOME=${_home}/.local/state;XDG_CACHE_HOME=${_home}/.cache")
  endforeach()
  if(_homes)
    file(REMOVE_RECURSE ${_homes})
    file(MAKE_DIRECTORY ${_homes})
  endif()
endfunction()
