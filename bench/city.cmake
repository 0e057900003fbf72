dt_add_bench(dt_city_bench SOURCES city.cpp DEPS dt_content_city)
