# QV_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer in every object
# and link.  QV_BUILD_FUZZ (clang) adds libFuzzer's coverage instrumentation
# to every object as well, so that the fuzz targets link the ordinary
# libraries and the tests of the same build run over the same objects (the
# sanitizer runtime answers the coverage calls where libFuzzer is absent).
if(QV_SANITIZE)
  set(QV_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${QV_SAN_FLAGS})
  add_link_options(${QV_SAN_FLAGS})
endif()
if(QV_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
