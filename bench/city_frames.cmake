# Frames of the city scene as the game builds it: allocations and time per frame.
if(TARGET dt_scenes)
  dt_add_bench(dt_city_frames_bench SOURCES city_frames.cpp
    DEPS dt_scenes dt_content_cars dt_content_city dt_game_vehicle_catalogue dt_game_vehicle_onfoot
      dt_game_ui_settings dt_core_controller dt_localization dt_core_events dt_core_scenes dt_vehicle
      dt_physics dt_input dt_ui dt_prefs dt_engine)
  target_compile_definitions(dt_city_frames_bench PRIVATE DT_BENCH_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
endif()
