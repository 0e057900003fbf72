dt_add_bench(dt_ui_bench SOURCES ui.cpp DEPS dt_ui)
