dt_add_bench(dt_nav_bench SOURCES nav.cpp DEPS dt_nav)
