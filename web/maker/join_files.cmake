# cmake -DOUT=file -DPARTS=a,b,... -P join_files.cmake: OUT is the PARTS
# one after the other, a line break between them.
string(REPLACE "," ";" parts "${PARTS}")
file(WRITE ${OUT}.part "")
foreach(part ${parts})
  file(READ ${part} text)
  file(APPEND ${OUT}.part "${text}\n")
endforeach()
file(RENAME ${OUT}.part ${OUT})
