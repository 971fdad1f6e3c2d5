# cmake -DSRC=<folder> -DDST=<folder> -P CopyData.cmake
# Mirrors SRC into DST (files that vanished from SRC are removed); no-op when
# SRC does not exist.
if(NOT EXISTS "${SRC}")
    return()
endif()
file(REMOVE_RECURSE "${DST}")
file(COPY "${SRC}/" DESTINATION "${DST}")
