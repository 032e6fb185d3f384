# Removes the coverage counts of earlier runs from the build directory DIR, so that a report
# shows one run of the tests: cmake -DDIR=<build directory> -P reset.cmake
file(GLOB_RECURSE counts ${DIR}/*.gcda)
if(counts)
  file(REMOVE ${counts})
endif()
