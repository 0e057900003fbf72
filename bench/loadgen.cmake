# drivetown-loadgen: simulated players against the room server, against a
# plain ENet echo server for comparison (--serve-echo). CTest runs it as a
# smoke test with a few clients for 2 seconds; measure with many by hand.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
find_package(CLI11 REQUIRED)

add_executable(drivetown-loadgen loadgen.cpp)
target_include_directories(drivetown-loadgen PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(drivetown-loadgen PRIVATE dt_net_protocol PkgConfig::ENET CLI11::CLI11 Threads::Threads)

add_test(NAME drivetown-loadgen.smoke
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/loadgen.sh $<TARGET_FILE:drivetown-server> $<TARGET_FILE:drivetown-loadgen>
          --clients 20 --room-size 10 --seconds 1 --rounds 2 --threads 2)
set_tests_properties(drivetown-loadgen.smoke PROPERTIES LABELS bench TIMEOUT 120)

# Options are checked as the server checks its own.
foreach(bad "--seconds;nan" "--serve-echo;70000" "--server;127.0.0.1:1x")
  string(REPLACE ";" "_" name "${bad}")
  add_test(NAME drivetown-loadgen.refuses${name} COMMAND drivetown-loadgen ${bad})
  set_tests_properties(drivetown-loadgen.refuses${name} PROPERTIES
    PASS_REGULAR_EXPRESSION "not a finite number|not in range|not HOST:PORT")
endforeach()

# The server's metrics endpoint, scraped during and after a short load run,
# against the load generator's own counts.
add_test(NAME drivetown-server.metrics
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/loadgen_metrics.sh $<TARGET_FILE:drivetown-server>
          $<TARGET_FILE:drivetown-loadgen>)
set_tests_properties(drivetown-server.metrics PROPERTIES PASS_REGULAR_EXPRESSION "^ok" TIMEOUT 60)
