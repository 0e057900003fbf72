find_package(SQLite3 REQUIRED)
dt_add_bench(dt_prefs_bench SOURCES prefs.cpp DEPS dt_prefs SQLite::SQLite3)
