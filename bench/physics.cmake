dt_add_bench(dt_physics_bench SOURCES physics.cpp DEPS dt_physics)
