# The living city's frame (physics cars, traffic, pedestrians, the crowd) against a bare Bullet world
# and a bare DetourCrowd update, and the city's navigation mesh build and cached load.
if(TARGET dt_scenes)
  find_package(Bullet REQUIRED)
  dt_add_bench(dt_city_life_bench SOURCES city_life.cpp
    DEPS dt_scenes dt_city_life dt_content_city dt_vehicle dt_nav dt_physics dt_render dt_engine ${BULLET_LIBRARIES})
  target_include_directories(dt_city_life_bench SYSTEM PRIVATE ${BULLET_INCLUDE_DIRS})
endif()
