dt_add_bench(dt_bitpack_bench SOURCES bitpack.cpp DEPS dt_bitpack dt_engine)
