# Joins the CA package's certificate files into one PEM bundle (script mode):
#   cmake -DQUILLRUN_CA_FILES=<list file> -DQUILLRUN_CA_BUNDLE=<out> -P QuillrunCaBundle.cmake
file(STRINGS ${QUILLRUN_CA_FILES} files ENCODING UTF-8)
set(bundle "")
foreach(name IN LISTS files)
  file(READ ${name} text)
  string(APPEND bundle "${text}")
  if(NOT text MATCHES "\n$")
    string(APPEND bundle "\n")
  endif()
endforeach()
file(WRITE ${QUILLRUN_CA_BUNDLE}.tmp "${bundle}")
file(RENAME ${QUILLRUN_CA_BUNDLE}.tmp ${QUILLRUN_CA_BUNDLE})
