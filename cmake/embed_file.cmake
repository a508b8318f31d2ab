# Writes the bytes of INPUT into OUTPUT as a C++ array named SYMBOL, defined under the
# declaration that assets/assets.h gives it, so that the two cannot drift apart.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
if(size EQUAL 0)
    set(bytes "0")
endif()
file(WRITE ${OUTPUT}
    "// Generated from ${INPUT}; do not edit.\n"
    "#include \"assets/assets.h\"\n"
    "extern const uint8_t ${SYMBOL}[] = {\n${bytes}\n};\n"
    "extern const size_t ${SYMBOL}_SIZE = ${size};\n")
