dt_add_bench(dt_bench_events
  SOURCES events.cpp
  DEPS dt_core_events)
