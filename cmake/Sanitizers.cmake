if(VELMORAN_ASAN AND VELMORAN_TSAN)
  message(FATAL_ERROR "VELMORAN_ASAN and VELMORAN_TSAN cannot be combined")
endif()
if(VELMORAN_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELMORAN_TSAN)
  # -Wno-tsan: moodycamel's queues use standalone fences, which the sanitizer
  # does not model (see lib/platform/src/tsan_suppressions.cpp).
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()
