# Warnings as errors everywhere, and float code that gives the same bits on every target:
# no fused multiply-add and no fast-math.
add_compile_options(-Wall -Wextra -Werror -ffp-contract=off -fno-fast-math)

if(INTRO_SANITIZE)
    add_compile_options(-fsanitize=${INTRO_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${INTRO_SANITIZE})
endif()

# Coverage for the fuzzer everywhere; only the fuzz target links libFuzzer's main.
if(INTRO_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
