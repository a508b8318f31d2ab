# Warnings everywhere (errors only when asked for: a compiler's new warning must never break a
# user's or packager's build), and float code that gives the same bits on every target: no
# fused multiply-add and no fast-math.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
if(INTRO_WERROR)
    add_compile_options(-Werror)
endif()

if(INTRO_SANITIZE)
    add_compile_options(-fsanitize=${INTRO_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${INTRO_SANITIZE})
endif()

# Coverage for the fuzzer everywhere; only the fuzz target links libFuzzer's main.
if(INTRO_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
