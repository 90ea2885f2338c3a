# Gives every .txt file under DIR Windows line ends (CR LF), for the players' zip:
# Notepad before Windows 10 1809 shows a text of bare LFs as one long line.
#   cmake -DDIR=FOLDER -P WindowsLineEnds.cmake
if(NOT IS_DIRECTORY "${DIR}")
  message(FATAL_ERROR "WindowsLineEnds: no folder DIR (${DIR})")
endif()
file(GLOB_RECURSE texts "${DIR}/*.txt")
foreach(text IN LISTS texts)
  file(READ "${text}" content)
  # Lines that end in CR LF already keep a single CR.
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE "${text}" "${content}")
endforeach()
