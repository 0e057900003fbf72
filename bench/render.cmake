dt_add_bench(dt_render_bench SOURCES render.cpp DEPS dt_render)
