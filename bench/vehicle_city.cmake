# The vehicle package in the city against a bare Bullet world (needs the city content).
if(TARGET dt_content_city)
  find_package(Bullet REQUIRED)
  dt_add_bench(dt_vehicle_city_bench SOURCES vehicle_city.cpp DEPS dt_vehicle dt_content_city ${BULLET_LIBRARIES})
  target_include_directories(dt_vehicle_city_bench SYSTEM PRIVATE ${BULLET_INCLUDE_DIRS})
endif()
