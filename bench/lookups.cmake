dt_add_bench(dt_lookups_bench SOURCES lookups.cpp DEPS dt_engine)
