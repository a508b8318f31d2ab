# Loader tests: detection and sizing, the XM, MOD and S3M loaders, normalisation and
# malformed input, all on fixtures built in code by the module writer; one program, so that
# every tree (and node, and qemu) links and lists it once.
intro_add_test(module_test LABEL engine
    ${CMAKE_CURRENT_LIST_DIR}/loader_sizing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loader_xm_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loader_normalise_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loader_mod_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loader_s3m_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loader_malformed_test.cpp)
