# A frame of eight AI racers on the waterfront circuit against the same cars in a bare Bullet world
# plus the navigation crowd's update (needs the city, the car models and the AI driver).
if(TARGET dt_races_ai AND TARGET dt_content_cars)
  find_package(Bullet REQUIRED)
  dt_add_bench(dt_ai_race_bench SOURCES ai_race.cpp
    DEPS dt_races_ai dt_city_life dt_content_cars dt_content_city dt_vehicle dt_nav dt_physics dt_engine ${BULLET_LIBRARIES})
  target_include_directories(dt_ai_race_bench SYSTEM PRIVATE ${BULLET_INCLUDE_DIRS})
endif()
