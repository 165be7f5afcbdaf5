# cmake -P: the cycle finder over small graphs; fails (FATAL_ERROR) on the first wrong answer.
include(${SORV_CMAKE_DIR}/SorvGraphCycles.cmake)

function(expect_cycle name expected)
  sorv_find_graph_cycle(found NODES ${ARGN})
  if(NOT "${found}" STREQUAL "${expected}")
    message(FATAL_ERROR "${name}: expected [${expected}], found [${found}]")
  endif()
endfunction()

# One-way: a diamond and a chain.
set(SORV_EDGES_app core;screens)
set(SORV_EDGES_screens core)
set(SORV_EDGES_core platform)
set(SORV_EDGES_platform "")
expect_cycle(diamond "" app screens core platform)

# Two libraries that link each other.
set(SORV_EDGES_engine fx)
set(SORV_EDGES_fx platform;engine)
expect_cycle(pair "engine;fx;engine" engine fx platform)

# A longer loop reached from a node outside it.
set(SORV_EDGES_tool painters)
set(SORV_EDGES_painters sim)
set(SORV_EDGES_sim engine)
set(SORV_EDGES_engine painters)
expect_cycle(reached "painters;sim;engine;painters" tool painters sim engine)

# A node linking itself.
set(SORV_EDGES_self self)
expect_cycle(self "self;self" self)
message(STATUS "cycle finder: all cases passed")
