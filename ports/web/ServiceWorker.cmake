# Writes the page's service worker: the template (page/sw.js as strip_script.js prints
# it) with the version and the list of the files it keeps in place of its two
# placeholder statements. The version is
# made of the files' contents, so that any change of the page is a new version.
# cmake -DTEMPLATE=sw.js -DOUTPUT=out/sw.js -DDIR=out -DFILES=a,b,c -P ServiceWorker.cmake
string(REPLACE "," ";" files "${FILES}")
set(hashes "")
set(quoted "")
foreach(name IN LISTS files)
  file(SHA256 ${DIR}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  list(APPEND quoted "'${name}'")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 version)
list(JOIN quoted ", " quoted)
file(READ ${TEMPLATE} text)
foreach(placeholder [[var Version="dev";]] [[var Files=["index.html"];]])
  string(FIND "${text}" "${placeholder}" at)
  if(at LESS 0)
    message(FATAL_ERROR "ServiceWorker.cmake: ${TEMPLATE} has no ${placeholder}")
  endif()
endforeach()
string(REPLACE [[var Version="dev";]] "var Version = '${version}';" text "${text}")
string(REPLACE [[var Files=["index.html"];]] "var Files = [${quoted}];" text "${text}")
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
