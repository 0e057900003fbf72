dt_add_bench(dt_engine_bench SOURCES engine.cpp DEPS dt_engine)
