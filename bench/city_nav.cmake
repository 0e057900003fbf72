dt_add_bench(dt_city_nav_bench SOURCES city_nav.cpp DEPS dt_city_life dt_content_city dt_nav dt_engine)
