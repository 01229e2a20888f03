# cmake -DNROFF=... -DPAGE=x.1 -DTEXT=x.txt -P to_text.cmake: the page as plain
# text, without the overstriking nroff uses for bold and underline.
execute_process(COMMAND ${NROFF} -man -Tascii -c ${PAGE} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nroff failed on ${PAGE}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
file(WRITE ${TEXT} "${text}")
