# qv_warnings(target): the project's warning set, applied to every target it builds.
# GCC 12's -Wrestrict and -Wnull-dereference report false positives inside
# libstdc++ once optimisation inlines it (std::string, istreambuf_iterator), so
# they are not used.
function(qv_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()
