dt_add_bench(dt_audio_bench SOURCES audio.cpp DEPS dt_audio dt_content_sounds)
