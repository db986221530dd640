# Warnings are errors in every target of the project.
function(qm_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror
    -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough
    -Wmissing-declarations -Wundef
    # g++ 12 reports std::optional members as maybe-uninitialized at -O2 where they are not (a
    # known false positive), which would fail every optimized build.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endfunction()
